#!/bin/sh
# The same job done the obvious way in the shell: read the position, take the entry with sed,
# print the box with printf, and write the next position.
position=$(tr -d ' \r\n' < tavok.pla)
count=$(($(grep -n -m 1 '^ *End *.$' tavok.txt | cut -d: -f1) - 1))
if [ "$position" -gt "$count" ]; then
  entry='       |15Dravik Software: dravik.example'
  next=1
else
  entry=$(sed -n "${position}{s/\r\$//;s/^ *//;s/ *\$//;p;q}" tavok.txt)
  next=$((position + 1))
fi
rule=$(printf '\304%.0s' $(seq 76))
{
  printf '%%CL\r\n'
  printf '|08 \332%s\277\r\n' "$rule"
  printf '|08 \263  %-74s|08\263\r\n' "$entry"
  printf '|08 \300%s\331\r\n' "$rule"
} > show.ans
printf ' %s \r\n' "$next" > tavok.pla
