@echo off
rem Kestrova: hosts a game over the internet. Starts the server in this
rem folder with --internet: it asks the home router (NAT-PMP, then UPnP) to
rem open its port, shows the address to give out, and closes the port again
rem when the game ends.
cd /d "%~dp0"
start "" kestrova-servidor.exe --internet
