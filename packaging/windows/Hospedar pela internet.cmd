@echo off
rem Kestrova: hosts a game over the internet. Starts the server in this
rem folder with --internet: it asks the home router (PCP, or NAT-PMP on an
rem older router, and UPnP at the same time) to open its port, shows the
rem address to give out, and closes the port again when the game ends.
cd /d "%~dp0"
start "" kestrova-servidor.exe --internet
