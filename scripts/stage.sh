#!/usr/bin/env bash
# Runs a command as a named stage and prints its wall time and the CPU time
# it used; exits with the command's status.
#   scripts/stage.sh <name> <command> [arguments...]
name=${1:?usage: scripts/stage.sh <name> <command> [arguments...]}
shift
TIMEFORMAT="stage $name: %R s wall, %U s user, %S s sys"
time "$@"
