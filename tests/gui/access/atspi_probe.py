#!/usr/bin/python3
# A screen reader's view of a program, read through at-spi.
#   atspi_probe.py tree PID   every object of the program with process id PID, one a line:
#                             role, name and the states focused/checked, separated by tabs
#                             (line ends inside a name written as \n)
#   atspi_probe.py check      exits with 0 when the bindings are there
#   atspi_probe.py listen     listens to the events a screen reader follows, as long as it runs;
#                             prints "listening" once it does
# Exits with 77 when the at-spi Python bindings are missing.
import sys
import time

try:
    import pyatspi
except ImportError:
    print("atspi_probe: python3-pyatspi is not installed", file=sys.stderr)
    sys.exit(77)


def application(pid, seconds=15):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.get_process_id() == pid:
                return app
        time.sleep(0.1)
    return None


def print_tree(accessible):
    states = accessible.getState()
    marks = [name for state, name in ((pyatspi.STATE_FOCUSED, "focused"), (pyatspi.STATE_CHECKED, "checked"))
             if states.contains(state)]
    print("\t".join((accessible.getRoleName(), accessible.name.replace("\n", "\\n"), ",".join(marks))))
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            print_tree(child)


def main():
    if sys.argv[1:] == ["check"]:
        return 0
    if sys.argv[1:2] == ["tree"] and len(sys.argv) == 3:
        app = application(int(sys.argv[2]))
        if app is None:
            print("atspi_probe: no program with process id %s on the accessibility bus" % sys.argv[2], file=sys.stderr)
            return 1
        print_tree(app)
        return 0
    if sys.argv[1:] == ["listen"]:
        pyatspi.Registry.registerEventListener(lambda event: None, "object:children-changed", "object:state-changed",
                                               "object:property-change", "window", "focus")
        print("listening", flush=True)
        pyatspi.Registry.start()
        return 0
    print("usage: atspi_probe.py tree PID | listen", file=sys.stderr)
    return 2


sys.exit(main())
