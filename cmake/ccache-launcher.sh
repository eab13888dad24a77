#!/bin/sh
# The compiler launcher when ccache is installed: ccache with the settings the precompiled
# headers need (see BuildSpeed.cmake).
#   cmake/ccache-launcher.sh CCACHE COMPILER ARGS...
ccache=$1
shift
CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_SLOPPINESS
# A precompiled header being made again: the old one goes first. ccache would otherwise take
# it as an input of its own making, and never find the new one in the cache.
previous=
for argument in "$@"; do
    if [ "$previous" = "-o" ]; then
        case $argument in *.gch) rm -f "$argument" ;; esac
    fi
    previous=$argument
done
exec "$ccache" "$@"
