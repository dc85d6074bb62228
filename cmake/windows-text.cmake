# Copies a text file with CR LF line ends, as Notepad and cmd.exe read them:
#   cmake -D SOURCE=README.md -D TARGET=README.txt -P windows-text.cmake
file(READ "${SOURCE}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${TARGET}" "${text}")
