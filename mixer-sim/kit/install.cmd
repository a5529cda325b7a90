@echo off
rem install.cmd: points the mixer's uninstall entry at this folder, in the
rem 32-bit and the 64-bit registry views, so that a client finds the
rem simulated OndaluxRemote.dll here as it would find the mixer's own.
rem Run it as administrator: the entry lies under HKEY_LOCAL_MACHINE.
rem Where an entry names another folder (the mixer itself, or a simulator
rem installed elsewhere), it changes nothing and says so.
setlocal
set "KEY=HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall"
set "KEY=%KEY%\Harlune:Ondalux {5E2C08B9-4471-2093}"
set "VALUE=%~dp0uninstall.cmd"
call :refuse_other 32
if errorlevel 1 exit /b 1
call :refuse_other 64
if errorlevel 1 exit /b 1
call :write 32
if errorlevel 1 exit /b 1
call :write 64
if errorlevel 1 exit /b 1
echo The simulated mixer is installed in %~dp0
exit /b 0

rem Fails when the view holds an entry of another folder.
:refuse_other
set "CURRENT="
for /f "tokens=2,*" %%A in ('reg query "%KEY%" /v UninstallString /reg:%1 2^>nul ^| find "REG_SZ"') do set "CURRENT=%%B"
if not defined CURRENT exit /b 0
setlocal EnableDelayedExpansion
if /i "!CURRENT!"=="!VALUE!" exit /b 0
echo install.cmd: the %1-bit registry view names another folder:
echo   !CURRENT!
echo Nothing was changed. Remove that entry first, or use that folder.
exit /b 1

:write
reg add "%KEY%" /v UninstallString /t REG_SZ /d "%VALUE%" /f /reg:%1 >nul
if errorlevel 1 (
    echo install.cmd: the entry cannot be written; run it as administrator.
    exit /b 1
)
exit /b 0
