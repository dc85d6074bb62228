@echo off
rem Runs tavok three times on a copy of the example board and shows each display file it
rem writes through tavok-view. The copy is the folder example-copy next to this file, filled
rem afresh on every run; the example board itself stays as it is. Afterwards the copy holds
rem show1.ans to show3.ans, one display file of each run; delete the folder when done.
setlocal
set "here=%~dp0"
set "board=%here%example-copy"
if not exist "%board%\" mkdir "%board%" 2>nul
copy /y "%here%example-board\tavok.txt" "%board%\tavok.txt" >nul 2>nul
if errorlevel 1 goto :no_copy
copy /y "%here%example-board\tavok.pla" "%board%\tavok.pla" >nul 2>nul
if errorlevel 1 goto :no_copy
cd /d "%board%"
echo Example board copied to "%board%"
set status=0
call :run 1
call :run 2
call :run 3
echo.
echo The programs are tavok.exe, tavok-view.exe and tavok-list.exe in this folder. To see a
echo display file in a browser: tavok-view --html FILE ^> page.html
goto :end

rem One run of tavok, writing show<N>.ans, and that file through tavok-view.
:run
if exist show%1.ans del show%1.ans
set /p position=<tavok.pla
echo.
echo ^> tavok 8 show%1.ans      ^(position file before: %position%^)
"%here%tavok.exe" 8 show%1.ans
set run_status=%errorlevel%
set /p position=<tavok.pla
echo exit status %run_status%; position file now: %position%
if not "%run_status%"=="0" set status=%run_status%
if not exist show%1.ans goto :eof
echo show%1.ans as a caller sees it:
"%here%tavok-view.exe" show%1.ans
if errorlevel 1 set status=1
goto :eof

:no_copy
echo Could not copy the example board to "%board%": unpack the zip into a folder of your
echo own ^(Documents, for example^) and run run-example.bat there.
set status=1

:end
rem Explorer starts a batch file by its full name in quotes, and closes the window at the end:
rem wait for a key so that the text can be read. From a Command Prompt there is no wait.
if "%~0"==%0 pause
exit /b %status%
