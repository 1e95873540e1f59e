#!/usr/bin/env python3
# Runs a program and prints the processor time in milliseconds that its own process used (all its
# threads, not the programs it started), read from its status after it has ended and before it is
# reaped. Its exit status is passed on.
#   own_cpu.py PROGRAM [ARGUMENT...]
import os
import sys

pid = os.fork()
if pid == 0:
    try:
        os.execvp(sys.argv[1], sys.argv[1:])
    finally:
        os._exit(127)
os.waitid(os.P_PID, pid, os.WEXITED | os.WNOWAIT)
with open(f"/proc/{pid}/stat") as status:
    fields = status.read().rsplit(")", 1)[1].split()
ticks = os.sysconf("SC_CLK_TCK")
print((int(fields[11]) + int(fields[12])) * 1000 // ticks)
_, code = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(code))
