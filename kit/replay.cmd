@echo off
rem replay.cmd LOG: runs wuk.exe on the replaying library, which answers
rem every call from the trace log LOG, with wuk.exe's output to replay.txt
rem beside LOG. The replaying library is copied beside wuk.exe for the run
rem and deleted afterwards (unless it was there already). Changes nothing
rem where the vendor's library is in place, beside wuk.exe or as
rem wuketc_gen_real.dll: that is put aside first, by hand. Says in one line
rem what it did or why it did nothing; exit status 0 when wuk.exe ran on
rem the log, 1 if not.
setlocal
set "kit=%~dp0"
set "dll=%kit%wuketc_gen.dll"
set "replayer=%kit%replay\wuketc_gen.dll"
if "%~1"=="" goto no_log_named
if not exist "%~f1" goto no_log
if exist "%kit%wuketc_gen_real.dll" goto tracing_on
set placed=0
if not exist "%dll%" goto place
call :same "%dll%" "%replayer%"
if errorlevel 1 goto not_replayer
goto run
:place
copy /b "%replayer%" "%dll%" >nul 2>&1
if not exist "%dll%" goto cannot_copy
set placed=1
:run
set "WUKETC_REPLAY=%~f1"
rem Left out of the comparison with the log: the bytes that differ in every
rem run, the BeaconId (2457, bytes 8 to 11) and this PC's clock (2459, 4 to 9).
set "WUKETC_REPLAY_IGNORE=2457:8-11,2459:4-9"
"%kit%wuk.exe" > "%~dp1replay.txt"
set status=%ERRORLEVEL%
if %placed%==1 del "%dll%" 2>nul
if %status% gtr 1 goto did_not_run
if %status% lss 0 goto did_not_run
echo replay: replayed %~f1, wuk.exe's output is in %~dp1replay.txt
exit /b 0

:no_log_named
echo replay: nothing done: name the log, as in: replay.cmd C:\wuk\site.log
exit /b 1
:no_log
echo replay: nothing done: there is no log %~f1
exit /b 1
:tracing_on
echo replay: nothing changed: wuketc_gen_real.dll is beside wuk.exe (tracing is on), trace-off.cmd first, then put the vendor's library aside
exit /b 1
:not_replayer
echo replay: nothing changed: the wuketc_gen.dll beside wuk.exe is not the replaying library (the vendor's?), put it aside first: ren wuketc_gen.dll vendor_wuketc_gen.dll
exit /b 1
:cannot_copy
echo replay: nothing changed: the replaying library cannot be copied beside wuk.exe
exit /b 1
:did_not_run
echo replay: wuk.exe did not run on the log (exit status %status%), see section 6 of SITE.txt
exit /b 1

rem :same A B: exit status 0 when A is a copy of B. The size tells this kit's
rem libraries from a vendor's; fc /b then compares the bytes.
:same
if not "%~z1"=="%~z2" exit /b 1
fc /b "%~1" "%~2" >nul 2>&1
if errorlevel 1 exit /b 1
exit /b 0
