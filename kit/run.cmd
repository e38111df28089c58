@echo off
:: What this script does, and how to call it: its usage below (run.cmd /?).
setlocal
set "kit=%~dp0"
set "dll=%kit%wuketc_gen.dll"
set "real=%kit%wuketc_gen_real.dll"
set "stand_in=%kit%rehearse\wuketc_gen.dll"
if "%~1"=="/?" goto usage
if not "%~1"=="" goto arguments
if not exist "%dll%" goto no_library
:: Which library is the kit's own: a copy of rehearse\ or replay\.
set "a=%dll%"
set "b=%stand_in%"
call :same
if not errorlevel 1 goto stand_in
set "b=%kit%replay\wuketc_gen.dll"
call :same
if not errorlevel 1 goto replayer
if not exist "%real%" goto no_sim
set "a=%real%"
set "b=%stand_in%"
call :same
if not errorlevel 1 goto stand_in
:no_sim
call :sim_runs
if not errorlevel 1 goto sim_running
:: The last run's files go first: what cannot be deleted cannot be written
:: either, and a file that is not there afterwards was never written, so
:: wuk.exe never started.
del "%kit%run.txt" "%kit%verdict.txt" 2>nul
if exist "%kit%run.txt" goto cannot_write
if exist "%kit%verdict.txt" goto cannot_write
:: wuk.exe's exit status by the outcome, for this run only.
set "WUK_EXIT_BY_OUTCOME=1"
"%kit%wuk.exe" >"%kit%run.txt" 2>"%kit%verdict.txt"
set "status=%errorlevel%"
if not exist "%kit%run.txt" goto cannot_write
if not exist "%kit%verdict.txt" goto cannot_write
type "%kit%verdict.txt"
if "%status%"=="0" goto all_done
if "%status%"=="3" goto steps_failed
echo run: no connection, or wuk.exe did not start (its exit status %status%): see the verdict above and "%kit%run.txt"
exit /b 1
:all_done
echo run: the unit took the whole list; the verdict is above and in "%kit%verdict.txt", wuk.exe's output in "%kit%run.txt"
exit /b 0
:steps_failed
echo run: steps failed, as the verdict above says; it is in "%kit%verdict.txt", wuk.exe's output in "%kit%run.txt"
exit /b 3

:usage
echo run.cmd: the site run in one command. Runs wuk.exe once against the
echo unit, through the vendor's wuketc_gen.dll beside it, with wuk.exe's
echo output to run.txt and its verdict to verdict.txt, both beside wuk.exe,
echo and shows the verdict. Runs nothing while no wuketc_gen.dll lies beside
echo wuk.exe, while it is one of this kit's own (the stand-in, or the
echo replaying library), and while a wuk-sim.exe runs on this PC (end it:
echo taskkill /im wuk-sim.exe /f). With tracing on (trace-on.cmd) the run
echo is traced. Says in one line what it did or why it did nothing.
echo ERRORLEVEL afterwards: 0 the unit took the whole list; 3 the list was
echo played and steps failed (the verdict names them); 1 wuk.exe could not
echo connect or did not start; 2 nothing was run.
echo run.cmd /? shows this and touches nothing.
exit /b 0
:arguments
echo run: nothing run: run.cmd takes no arguments (run.cmd /? says what it does)
exit /b 2
:no_library
echo run: nothing run: no wuketc_gen.dll beside wuk.exe in "%kit%"; copy the vendor's library there first
exit /b 2
:stand_in
echo run: nothing run: the wuketc_gen.dll beside wuk.exe (or wuketc_gen_real.dll) is this kit's stand-in for rehearsing, not the vendor's; del it, and copy the vendor's library there
exit /b 2
:replayer
echo run: nothing run: the wuketc_gen.dll beside wuk.exe is the replaying library, not the vendor's; del it, and copy the vendor's library there
exit /b 2
:sim_running
echo run: nothing run: a wuk-sim.exe runs on this PC and would answer in the unit's place; end it first: taskkill /im wuk-sim.exe /f
exit /b 2
:cannot_write
echo run: nothing run: run.txt or verdict.txt cannot be written in "%kit%" (a read-only folder, or a file in use?)
exit /b 2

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
