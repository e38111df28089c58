@echo off
rem One whole rehearsal in this window: puts the stand-in library
rem rehearse\wuketc_gen.dll beside wuk.exe, starts the unit simulator
rem rehearse\wuk-sim.exe in the background with this script's arguments as
rem its options (the faults, such as --silent 2460), runs wuk.exe against
rem it, stops the simulator by its process id, takes the stand-in away and
rem shows the simulator's log. The simulator's files (its ports, its process
rem id, its log) lie in %TEMP% meanwhile and go too: the folder is left as it
rem was found. Changes nothing while any wuketc_gen.dll lies beside wuk.exe
rem (the vendor's, or tracing is on). Says in one line what it did or why it
rem did nothing; exit status wuk.exe's, 1 when it did nothing.
setlocal
set "kit=%~dp0"
set "dll=%kit%wuketc_gen.dll"
set "stand_in=%kit%rehearse\wuketc_gen.dll"
set "sim=%kit%rehearse\wuk-sim.exe"
set "ports=%TEMP%\wuk-rehearse-ports.txt"
set "pid=%TEMP%\wuk-rehearse-pid.txt"
set "log=%TEMP%\wuk-rehearse-log.txt"
rem How many seconds the simulator is given to listen.
set "wait_s=10"
if not exist "%stand_in%" goto no_kit
if not exist "%sim%" goto no_kit
if exist "%dll%" goto library_there
if exist "%kit%wuketc_gen_real.dll" goto tracing_on
rem What an earlier rehearsal, cut short, may have left in %TEMP%.
del "%ports%" "%pid%" "%log%" 2>nul
if exist "%ports%" goto cannot_clear
if exist "%pid%" goto cannot_clear
if exist "%log%" goto cannot_clear
rem Each step is checked by what it left: the files there or not.
copy /b "%stand_in%" "%dll%" >nul 2>&1
if not exist "%dll%" goto cannot_copy
start "" /b "%sim%" --ports-file "%ports%" --pid-file "%pid%" %* >"%log%" 2>&1
set /a waited=0
:wait
if exist "%ports%" goto listening
if %waited% geq %wait_s% goto not_listening
rem ping waits about a second between its two echoes.
ping -n 2 127.0.0.1 >nul 2>&1
set /a waited+=1
goto wait

:listening
"%kit%wuk.exe"
set "status=%errorlevel%"
call :stop_sim
call :clean_up
if exist "%dll%" goto stand_in_left
echo rehearse: rehearsed: wuk.exe exit status %status%; the stand-in is gone again, and the simulator's log is above
exit /b %status%

:not_listening
call :stop_sim
call :clean_up
echo rehearse: nothing rehearsed: wuk-sim.exe did not listen within %wait_s% s (its log is above)
exit /b 1

:no_kit
echo rehearse: nothing changed: rehearse\wuk-sim.exe or rehearse\wuketc_gen.dll is missing in %kit%
exit /b 1
:library_there
call :same "%dll%" "%stand_in%"
if not errorlevel 1 goto stand_in_there
echo rehearse: nothing changed: a wuketc_gen.dll lies beside wuk.exe (the vendor's, or tracing is on?); put it aside first
exit /b 1
:stand_in_there
echo rehearse: nothing changed: the stand-in is beside wuk.exe already (a rehearsal cut short?); del wuketc_gen.dll
exit /b 1
:tracing_on
echo rehearse: nothing changed: wuketc_gen_real.dll is beside wuk.exe (tracing is on?); trace-off.cmd ends it
exit /b 1
:cannot_clear
echo rehearse: nothing changed: an earlier rehearsal's files in %TEMP% cannot be deleted (in use?)
exit /b 1
:cannot_copy
del "%dll%" 2>nul
echo rehearse: nothing changed: the stand-in cannot be copied beside wuk.exe
exit /b 1
:stand_in_left
echo rehearse: wuk.exe exit status %status%, but the stand-in is still beside wuk.exe: del wuketc_gen.dll
exit /b 1

rem :stop_sim: ends the simulator by the id it wrote, if it wrote one. A
rem program without a window takes no plain taskkill: /f ends it at once,
rem so its log has no stop line.
:stop_sim
if not exist "%pid%" exit /b 0
set /p sim_pid=<"%pid%"
taskkill /f /pid %sim_pid% >nul 2>&1
exit /b 0

rem :clean_up: the stand-in beside wuk.exe and the simulator's files go; its
rem log is shown first. A file the ended simulator still held is tried again
rem a second later.
:clean_up
del "%dll%" 2>nul
if exist "%log%" type "%log%"
set /a tries=0
:clean_again
del "%dll%" "%ports%" "%pid%" "%log%" 2>nul
if not exist "%log%" if not exist "%pid%" if not exist "%ports%" exit /b 0
if %tries% geq 3 exit /b 0
ping -n 2 127.0.0.1 >nul 2>&1
set /a tries+=1
goto clean_again

rem :same A B: exit status 0 when A is a copy of B. The size tells this kit's
rem libraries from a vendor's; fc /b then compares the bytes.
:same
if not "%~z1"=="%~z2" exit /b 1
fc /b "%~1" "%~2" >nul 2>&1
if errorlevel 1 exit /b 1
exit /b 0
