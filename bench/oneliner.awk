# The same job done by one mawk process, written the plain way: read the position, read the
# list up to its End line while keeping the entry at the position, print the box and write the
# next position. (Like the shell version it neither fits codes nor replaces its files in one
# step.)
BEGIN {
  RS = "\r\n"
  getline position < "tavok.pla"
  position += 0
  lines = 0
  while ((getline line < "tavok.txt") > 0) {
    lines++
    if (lines == position) entry = line
    if (lines > 1 && line ~ /^ *End *$/) break
  }
  count = lines - 1
  if (position > count) {
    entry = "       |15Dravik Software: dravik.example"
    next_position = 1
  } else {
    sub(/^ +/, "", entry)
    sub(/ +$/, "", entry)
    next_position = position + 1
  }
  rule = sprintf("%76s", "")
  gsub(/ /, "\304", rule)
  printf "%%CL\r\n|08 \332%s\277\r\n|08 \263  %-74s|08\263\r\n|08 \300%s\331\r\n", \
    rule, entry, rule > "show.ans"
  printf " %d \r\n", next_position > "tavok.pla"
}
