@echo off
rem Puts the tracing library in the vendor's library's place beside wuk.exe:
rem the vendor's wuketc_gen.dll is renamed wuketc_gen_real.dll, and a copy
rem of trace\wuketc_gen.dll takes its name. Changes nothing unless a
rem wuketc_gen.dll that is not one of this kit's lies beside wuk.exe and no
rem wuketc_gen_real.dll does; overwrites nothing. Says in one line what it
rem did or why it did nothing; exit status 0 when tracing is on, 1 if not.
setlocal
set "kit=%~dp0"
set "dll=%kit%wuketc_gen.dll"
if not exist "%dll%" goto no_library
if exist "%kit%wuketc_gen_real.dll" goto tracing_already
call :same "%dll%" "%kit%trace\wuketc_gen.dll"
if not errorlevel 1 goto is_tracer
call :same "%dll%" "%kit%replay\wuketc_gen.dll"
if not errorlevel 1 goto is_replayer
rem Each step is checked by what it left: the files there or not.
ren "%dll%" wuketc_gen_real.dll 2>nul
if exist "%dll%" goto cannot_rename
copy /b "%kit%trace\wuketc_gen.dll" "%dll%" >nul 2>&1
if not exist "%dll%" goto cannot_copy
echo trace-on: tracing is on: the vendor's library is now wuketc_gen_real.dll
exit /b 0

:no_library
echo trace-on: nothing changed: no wuketc_gen.dll beside wuk.exe in %kit%, copy the vendor's library there first
exit /b 1
:tracing_already
echo trace-on: nothing changed: wuketc_gen_real.dll is there already (tracing is on?), trace-off.cmd ends it
exit /b 1
:is_tracer
echo trace-on: nothing changed: the wuketc_gen.dll beside wuk.exe is the tracing library, not the vendor's
exit /b 1
:is_replayer
echo trace-on: nothing changed: the wuketc_gen.dll beside wuk.exe is the replaying library, not the vendor's
exit /b 1
:cannot_rename
echo trace-on: nothing changed: wuketc_gen.dll cannot be renamed (in use, or a read-only folder?)
exit /b 1
:cannot_copy
del "%dll%" 2>nul
ren "%kit%wuketc_gen_real.dll" wuketc_gen.dll 2>nul
echo trace-on: nothing changed: the tracing library cannot be copied beside wuk.exe
exit /b 1

rem :same A B: exit status 0 when A is a copy of B. The size tells this kit's
rem libraries from a vendor's; fc /b then compares the bytes.
:same
if not "%~z1"=="%~z2" exit /b 1
fc /b "%~1" "%~2" >nul 2>&1
if errorlevel 1 exit /b 1
exit /b 0
