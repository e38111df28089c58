@echo off
:: What this script does, and how to call it: its usage below (trace-off.cmd /?).
setlocal
set "kit=%~dp0"
set "dll=%kit%wuketc_gen.dll"
if "%~1"=="/?" goto usage
set "tracer=%kit%trace\wuketc_gen.dll"
if not exist "%kit%wuketc_gen_real.dll" goto not_tracing
if not exist "%dll%" goto no_tracer
set "a=%dll%"
set "b=%tracer%"
call :same
if errorlevel 1 goto not_tracer
:: Each step is checked by what it left: the files there or not.
del "%dll%" 2>nul
if exist "%dll%" goto cannot_delete
ren "%kit%wuketc_gen_real.dll" wuketc_gen.dll 2>nul
if not exist "%dll%" goto cannot_rename
echo trace-off: tracing is off: the vendor's library is back as wuketc_gen.dll
exit /b 0

:usage
echo trace-off.cmd: ends tracing: deletes the copy of the tracing library
echo beside wuk.exe and renames the vendor's wuketc_gen_real.dll back to
echo wuketc_gen.dll.
echo Changes nothing unless the tracing library is in place and the vendor's
echo library beside it. Says in one line what it did or why it did nothing;
echo exit status 0 when the vendor's library is back, 1 if not.
echo trace-off.cmd /? shows this and touches nothing.
exit /b 0
:not_tracing
echo trace-off: nothing changed: no wuketc_gen_real.dll beside wuk.exe in "%kit%", tracing is not on
exit /b 1
:no_tracer
echo trace-off: nothing changed: no wuketc_gen.dll beside wuk.exe, the vendor's library is wuketc_gen_real.dll
exit /b 1
:not_tracer
echo trace-off: nothing changed: the wuketc_gen.dll beside wuk.exe is not the tracing library
exit /b 1
:cannot_delete
echo trace-off: nothing changed: the tracing library cannot be deleted (in use?)
exit /b 1
:cannot_rename
copy /b "%tracer%" "%dll%" >nul 2>&1
echo trace-off: nothing changed: wuketc_gen_real.dll cannot be renamed back (in use?)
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
