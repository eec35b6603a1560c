#!/bin/sh
# Runs the driver example of the README, so that the README cannot drift from the program:
# the fenced block that begins with "load 1Level" is the script.
# usage: readme_example.sh WILDSCOPE README DATA_DIR
set -e
script=$(awk '/^```/ { if (inside) exit; getline line; if (line ~ /^load 1Level/) { inside = 1; print line }; next } inside { print }' "$2")
if [ -z "$script" ]; then
    echo "$2: no driver example (a fenced block beginning with 'load 1Level')" >&2
    exit 2
fi
rm -rf "$3"
printf '%s\n' "$script" | "$1" --headless --script - --data-dir "$3"
