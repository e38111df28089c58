@echo off
:: What this script does, and how to call it: its usage below (rehearse.cmd /?).
setlocal
set "kit=%~dp0"
set "dll=%kit%wuketc_gen.dll"
set "stand_in=%kit%rehearse\wuketc_gen.dll"
set "sim=%kit%rehearse\wuk-sim.exe"
set "ports=%TEMP%\wuk-rehearse-ports.txt"
set "pid=%TEMP%\wuk-rehearse-pid.txt"
set "log=%TEMP%\wuk-rehearse-log.txt"
:: How many seconds the simulator is given to listen.
set "wait_s=10"
if "%~1"=="/?" goto usage
if not exist "%stand_in%" goto no_kit
if not exist "%sim%" goto no_kit
:: Before anything is deleted: a simulator still running (from a rehearsal
:: cut short, or started by hand) holds its files and the unit's ports.
call :sim_runs
if not errorlevel 1 goto sim_running
if exist "%dll%" goto library_there
if exist "%kit%wuketc_gen_real.dll" goto tracing_on
:: What an earlier rehearsal, cut short, may have left in %TEMP%.
del "%ports%" "%pid%" "%log%" 2>nul
if exist "%ports%" goto cannot_clear
if exist "%pid%" goto cannot_clear
if exist "%log%" goto cannot_clear
:: Each step is checked by what it left: the files there or not.
copy /b "%stand_in%" "%dll%" >nul 2>&1
if not exist "%dll%" goto cannot_copy
start "" /b "%sim%" --ports-file "%ports%" --pid-file "%pid%" %* >"%log%" 2>&1
set /a waited=0
:wait
if exist "%ports%" goto listening
if %waited% geq %wait_s% goto not_listening
:: ping waits about a second between its two echoes.
ping -n 2 127.0.0.1 >nul 2>&1
set /a waited+=1
goto wait

:listening
"%kit%wuk.exe"
set "status=%errorlevel%"
call :stop_sim
if exist "%dll%" goto stand_in_left
if exist "%pid%" goto sim_left
echo rehearse: rehearsed: wuk.exe exit status %status%; the stand-in is gone again, and the simulator's log is above
exit /b %status%

:not_listening
call :stop_sim
echo rehearse: nothing rehearsed: wuk-sim.exe did not listen within %wait_s% s (its log is above)
exit /b 1

:usage
echo rehearse.cmd [OPTION...]: one whole rehearsal in this window, with no
echo unit. Puts the stand-in library rehearse\wuketc_gen.dll beside wuk.exe,
echo starts the unit simulator rehearse\wuk-sim.exe in the background with
echo these options (a fault to play, such as --silent 2460), runs wuk.exe
echo against it, stops the simulator by its process id, takes the stand-in
echo away and shows the simulator's log. The simulator's files (its ports,
echo its process id, its log) lie in %%TEMP%% meanwhile and go too: the
echo folder is left as it was found. Changes nothing while any wuketc_gen.dll
echo lies beside wuk.exe (the vendor's, or tracing is on), and while a
echo wuk-sim.exe runs on this PC (end it: taskkill /im wuk-sim.exe /f). Says
echo in one line what it did or why it did nothing; exit status wuk.exe's,
echo 1 when it did nothing.
echo rehearse.cmd /? shows this and touches nothing.
exit /b 0
:no_kit
echo rehearse: nothing changed: rehearse\wuk-sim.exe or rehearse\wuketc_gen.dll is missing in "%kit%"
exit /b 1
:sim_running
echo rehearse: nothing changed: a wuk-sim.exe runs on this PC (a rehearsal cut short, or one started by hand); end it first: taskkill /im wuk-sim.exe /f
exit /b 1
:library_there
set "a=%dll%"
set "b=%stand_in%"
call :same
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
echo rehearse: nothing changed: an earlier rehearsal's files in "%TEMP%" cannot be deleted (in use?)
exit /b 1
:cannot_copy
del "%dll%" 2>nul
echo rehearse: nothing changed: the stand-in cannot be copied beside wuk.exe
exit /b 1
:stand_in_left
echo rehearse: wuk.exe exit status %status%, but the stand-in is still beside wuk.exe: del wuketc_gen.dll
exit /b 1
:sim_left
echo rehearse: wuk.exe exit status %status%, but wuk-sim.exe did not end: taskkill /im wuk-sim.exe /f, then rehearse.cmd again clears its files
exit /b 1

:: :stop_sim: ends the simulator by the id it wrote, if it wrote one, shows
:: its log, and deletes the stand-in and the simulator's files. The process
:: id goes last, once the log could be deleted: the simulator held its log
:: until it ended. A file it still held is tried again a second later. A
:: program without a window takes no plain taskkill: /f ends it at once, so
:: its log has no stop line.
:stop_sim
set "sim_pid="
if exist "%pid%" set /p sim_pid=<"%pid%"
if defined sim_pid taskkill /f /pid %sim_pid% >nul 2>&1
del "%dll%" 2>nul
if exist "%log%" type "%log%"
set /a tries=0
:clean_again
del "%dll%" "%ports%" "%log%" 2>nul
if not exist "%log%" del "%pid%" 2>nul
if not exist "%log%" if not exist "%pid%" if not exist "%ports%" exit /b 0
if %tries% geq 3 exit /b 0
ping -n 2 127.0.0.1 >nul 2>&1
set /a tries+=1
goto clean_again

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

:: :sim_runs: exit status 0 while a process named wuk-sim.exe runs here.
:: Two lists are read: tasklist's, and wmic's, which later Windows may lack.
:sim_runs
set "sim_seen="
for /f %%p in ('tasklist /nh /fi "imagename eq wuk-sim.exe" 2^>nul') do if /i "%%p"=="wuk-sim.exe" set "sim_seen=1"
for /f %%p in ('wmic process get name 2^>nul') do if /i "%%p"=="wuk-sim.exe" set "sim_seen=1"
if defined sim_seen exit /b 0
exit /b 1
