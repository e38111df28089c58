@echo off
:: What this script does, and how to call it: its usage below (trace-on.cmd /?).
setlocal
set "kit=%~dp0"
set "dll=%kit%wuketc_gen.dll"
if "%~1"=="/?" goto usage
if not exist "%dll%" goto no_library
if exist "%kit%wuketc_gen_real.dll" goto tracing_already
set "a=%dll%"
set "b=%kit%trace\wuketc_gen.dll"
call :same
if not errorlevel 1 goto is_tracer
set "b=%kit%replay\wuketc_gen.dll"
call :same
if not errorlevel 1 goto is_replayer
:: Each step is checked by what it left: the files there or not.
ren "%dll%" wuketc_gen_real.dll 2>nul
if exist "%dll%" goto cannot_rename
copy /b "%kit%trace\wuketc_gen.dll" "%dll%" >nul 2>&1
if not exist "%dll%" goto cannot_copy
echo trace-on: tracing is on: the vendor's library is now wuketc_gen_real.dll
exit /b 0

:usage
echo trace-on.cmd: puts the tracing library in the vendor's library's place
echo beside wuk.exe: the vendor's wuketc_gen.dll is renamed
echo wuketc_gen_real.dll, and a copy of trace\wuketc_gen.dll takes its name. Changes nothing unless a
echo wuketc_gen.dll that is not one of this kit's lies beside wuk.exe and no
echo wuketc_gen_real.dll does; overwrites nothing. Says in one line what it
echo did or why it did nothing; exit status 0 when tracing is on, 1 if not.
echo trace-on.cmd /? shows this and touches nothing.
exit /b 0
:no_library
echo trace-on: nothing changed: no wuketc_gen.dll beside wuk.exe in "%kit%", copy the vendor's library there first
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

:: :same: exit status 0 when the file a is a copy of the file b. The size
:: tells this kit's libraries from a vendor's; fc /b then compares the bytes.
:same
set "size_a="
set "size_b="
for %%f in ("%a%") do set "size_a=%%~zf"
for %%f in ("%b%") do set "size_b=%%~zf"
if not "%size_a%"=="%size_b%" exit /b 1
fc /b "%a%" "%b%" >nul 2>&1
if errorlevel 1 exit /b 1
exit /b 0
