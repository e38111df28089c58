@echo off
:: What this script does, and how to call it: its usage below (replay.cmd /?).
setlocal
set "kit=%~dp0"
set "dll=%kit%wuketc_gen.dll"
set "replayer=%kit%replay\wuketc_gen.dll"
:: wuk.exe's output, until it has played the log.
set "out=%TEMP%\wuk-replay-output.txt"
if "%~1"=="/?" goto usage
if "%~1"=="" goto no_log_named
if not exist "%~f1" goto no_log
if /i "%~nx1"=="replay.txt" goto log_is_output
if exist "%kit%wuketc_gen_real.dll" goto tracing_on
set "placed=0"
if not exist "%dll%" goto place
set "a=%dll%"
set "b=%replayer%"
call :same
if errorlevel 1 goto not_replayer
goto run
:place
copy /b "%replayer%" "%dll%" >nul 2>&1
if not exist "%dll%" goto cannot_copy
set "placed=1"
:run
set "WUKETC_REPLAY=%~f1"
:: Left out of the comparison with the log: the bytes that differ in every
:: run, the BeaconId (2457, bytes 8 to 11) and this PC's clock (2459, 4 to 9).
set "WUKETC_REPLAY_IGNORE=2457:8-11,2459:4-9"
:: By the outcome: 0 or 3 when the list was played from the log, 1 when
:: the replay refused the log or stopped at a fault of it.
set "WUK_EXIT_BY_OUTCOME=1"
"%kit%wuk.exe" >"%out%"
set "status=%errorlevel%"
if "%placed%"=="1" del "%dll%" 2>nul
if "%status%"=="3" goto played
if not "%status%"=="0" goto not_played
:played
move /y "%out%" "%~dp1replay.txt" >nul 2>&1
if exist "%out%" goto cannot_write
echo replay: replayed "%~f1", wuk.exe's output is in "%~dp1replay.txt"
exit /b 0
:not_played
del "%out%" 2>nul
echo replay: nothing replayed: wuk.exe did not play "%~f1" (exit status %status%), see the line above and section 6 of SITE.txt
exit /b 1
:cannot_write
del "%out%" 2>nul
echo replay: replayed "%~f1", but replay.txt cannot be written beside it (a read-only folder?)
exit /b 1

:usage
echo replay.cmd LOG: runs wuk.exe on the replaying library, which answers
echo every call from the trace log LOG, with wuk.exe's output to replay.txt
echo beside LOG (a log itself named replay.txt is refused: it would be
echo written over). The replaying library is copied beside wuk.exe for the
echo run and deleted afterwards (unless it was there already). Changes
echo nothing where the vendor's library is in place, beside wuk.exe or as
echo wuketc_gen_real.dll: that is put aside first, by hand. Says in one line
echo what it did or why it did nothing; exit status 0 when wuk.exe played
echo the log, 1 if not, and then writes no replay.txt (the window shows
echo the replay's reason).
echo replay.cmd /? shows this and touches nothing.
exit /b 0
:no_log_named
echo replay: nothing done: name the log, as in: replay.cmd C:\wuk\site.log
exit /b 1
:no_log
echo replay: nothing done: there is no log "%~f1"
exit /b 1
:log_is_output
echo replay: nothing done: the log "%~f1" is named replay.txt, where the replay writes; rename it first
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
