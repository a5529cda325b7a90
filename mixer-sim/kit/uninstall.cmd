@echo off
rem uninstall.cmd: removes the mixer's uninstall entry that install.cmd
rem wrote for this folder, from both registry views. An entry that names
rem another folder (the mixer itself) is kept. Run it as administrator.
setlocal
set "KEY=HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall"
set "KEY=%KEY%\Harlune:Ondalux {5E2C08B9-4471-2093}"
set "VALUE=%~dp0uninstall.cmd"
call :remove 32
if errorlevel 1 exit /b 1
call :remove 64
if errorlevel 1 exit /b 1
exit /b 0

rem Removes the view's entry when it names this folder.
:remove
set "CURRENT="
for /f "tokens=2,*" %%A in ('reg query "%KEY%" /v UninstallString /reg:%1 2^>nul ^| find "REG_SZ"') do set "CURRENT=%%B"
if not defined CURRENT exit /b 0
setlocal EnableDelayedExpansion
if /i not "!CURRENT!"=="!VALUE!" (
    echo uninstall.cmd: the %1-bit registry view names another folder, kept:
    echo   !CURRENT!
    exit /b 0
)
reg delete "%KEY%" /f /reg:%1 >nul
if errorlevel 1 (
    echo uninstall.cmd: the entry cannot be removed; run it as administrator.
    exit /b 1
)
echo The entry in the %1-bit registry view is removed.
exit /b 0
