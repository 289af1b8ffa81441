#!/usr/bin/env python3
"""Walks Orrery's and Adagio's windows through AT-SPI as a screen reader does.

Runs inside a private D-Bus session on a private X server (see run.sh). For
each window it lists the visible controls, and checks that every one that
takes the keyboard has a name (its label's text), that radio buttons, group
boxes and the windows have their roles, that the report reads through the
text interface, and that Tab visits the controls of a page in screen order.
--count only prints, per window, how many visible controls have no name
(and lists them on stderr); -v tells what has the focus after each key.
"""
import datetime
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

BIN = os.environ["LUMEN_BIN"]
COUNT_ONLY = "--count" in sys.argv
failures = []

# Roles that show text or frame others without being controls.
NOT_CONTROLS = {pyatspi.ROLE_LABEL, pyatspi.ROLE_FILLER, pyatspi.ROLE_LAYERED_PANE,
                pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_STATIC, pyatspi.ROLE_SEPARATOR}


def fail(msg):
    failures.append(msg)
    print("FAIL:", msg, flush=True)


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "60", *keys], check=False)
    time.sleep(0.4)


def wait_for(what, find, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    fail("timed out waiting for " + what)
    raise SystemExit(report())


def app_named(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def window_titled(app_name, title):
    app = app_named(app_name)
    if app is None:
        return None
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and w.name == title and w.getState().contains(pyatspi.STATE_SHOWING):
            return w
    return None


# The items of lists, tables and menus, which are not controls of their own.
ITEMS = {pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_COLUMN_HEADER,
         pyatspi.ROLE_ROW_HEADER, pyatspi.ROLE_TABLE_COLUMN_HEADER, pyatspi.ROLE_TABLE_ROW_HEADER}


def showing(acc):
    """The showing descendants of acc, in tree order, items left out."""
    out = []
    for i in range(acc.childCount):
        c = acc.getChildAtIndex(i)
        if c is None or c.getRole() in ITEMS or not c.getState().contains(pyatspi.STATE_SHOWING):
            continue
        out.append(c)
        # A table's headers are parts of it.
        if acc.getRole() == pyatspi.ROLE_TABLE and c.getRole() == pyatspi.ROLE_PANEL:
            out.pop()
        # A combo box's list and scroll bars are its own.
        if c.getRole() not in (pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_LIST):
            out.extend(showing(c))
    return out


def controls(window):
    """Showing objects that are controls: those that take the keyboard too
    when their role tells nothing (a bare widget reads as a filler)."""
    return [c for c in showing(window) if c.getRole() not in NOT_CONTROLS or
            (c.getRole() == pyatspi.ROLE_FILLER and not c.childCount and
             c.getState().contains(pyatspi.STATE_FOCUSABLE))]


def describe(c):
    return "%s '%s'" % (c.getRoleName(), c.name)


def unnamed(window):
    return [c for c in controls(window) if not c.name.strip()]


counts = []


def survey(label, window):
    cs = controls(window)
    missing = unnamed(window)
    counts.append("%s: %d of %d visible controls without a name" % (label, len(missing), len(cs)))
    if COUNT_ONLY:
        print(label, [describe(c) for c in cs], file=sys.stderr)
    else:
        for c in missing:
            fail("%s: %s has no name" % (label, describe(c)))
        if window.getRole() not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG):
            fail("%s: the window is a %s" % (label, window.getRoleName()))
    return cs


def find(window, role, name):
    for c in showing(window):
        if c.getRole() == role and c.name == name:
            return c
    return None


def expect(label, window, role, name):
    """The showing control of that role and name (checked unless counting)."""
    if COUNT_ONLY:
        return None
    c = find(window, role, name)
    if c is None:
        fail("%s: no %s named '%s'" % (label, role, name))
    return c


def focused(app_name):
    """The control that has the keyboard focus."""
    app = app_named(app_name)
    found = []
    stack = [app]
    while stack:
        a = stack.pop()
        for i in range(a.childCount):
            c = a.getChildAtIndex(i)
            if c is None:
                continue
            st = c.getState()
            if st.contains(pyatspi.STATE_FOCUSED):
                found.append(c)
            if st.contains(pyatspi.STATE_SHOWING) and c.getRole() not in (pyatspi.ROLE_TABLE,):
                stack.append(c)
    if "-v" in sys.argv:
        print("focused:", [describe(c) for c in found], file=sys.stderr)
    # Tabs and list items keep the focused state of their selection: the
    # control itself comes first.
    found.sort(key=lambda c: c.getRole() in ITEMS or c.getRole() in (pyatspi.ROLE_PAGE_TAB,
                                                                      pyatspi.ROLE_FILLER))
    return found[0] if found else None


def tab_names(app_name, count):
    names = []
    for _ in range(count):
        key("Tab")
        f = focused(app_name)
        # Of a radio group Tab visits the checked button, whichever it is.
        if f is not None and f.getRole() == pyatspi.ROLE_RADIO_BUTTON:
            names.append("(radio)")
        else:
            names.append(f.name if f is not None else None)
    return names


def tab_to(app_name, name, most=12, role=None):
    """Tabs until the control named name (or of that role) has the focus."""
    for _ in range(most):
        f = focused(app_name)
        if f is not None and (f.name == name or f.getRole() == role):
            return True
        key("Tab")
    return False


def expect_tabs(label, app_name, expected):
    """Tab from the page's tab visits expected in order."""
    if COUNT_ONLY:
        return
    got = tab_names(app_name, len(expected))
    if got != expected:
        fail("%s: Tab visits %s, expected %s" % (label, got, expected))


def focus_window(title):
    """Gives the keyboard to a window (there is no window manager)."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                         capture_output=True, text=True).stdout.split()
    if ids:
        subprocess.run(["xdotool", "windowfocus", "--sync", ids[-1]], check=False)
        time.sleep(0.3)


def start(program):
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    log = open(os.path.join(os.environ["E2E_DIR"], program + ".log"), "w")
    return subprocess.Popen([os.path.join(BIN, program)], env=env, stdout=log, stderr=log)


def report():
    for line in counts:
        print(line)
    if failures:
        print("%d failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


def orrery():
    proc = start("Orrery")
    try:
        main = wait_for("Orrery's window", lambda: window_titled("Orrery", "Lumen Almanac"))
        time.sleep(0.5)
        focus_window("Lumen Almanac")
        # The sheet opens on the Report page.
        pages = ["Report", "Dates", "Places", "Options", "Info"]
        for n, page in enumerate(pages):
            if n:
                key("ctrl+Tab")
                time.sleep(0.3)
            survey("Orrery, " + page, main)
            expect(page, main, pyatspi.ROLE_PAGE_TAB, page)
            if page == "Report" and not COUNT_ONLY:
                # The report reads through the text interface.
                view = expect(page, main, pyatspi.ROLE_TEXT, "Report")
                if view is not None and not view.queryText().getText(0, -1).strip():
                    fail("Report: the report does not read through the text interface")
            if page == "Dates" and not COUNT_ONLY:
                # The day cells read as full dates.
                today = datetime.date.today()
                name = "%s, %d %s %d" % (today.strftime("%A"), today.day, today.strftime("%B"),
                                         today.year)
                days = [c for c in showing(main) if c.getRole() == pyatspi.ROLE_TABLE and
                        c.childCount >= 42]
                cells = [days[0].getChildAtIndex(i).name for i in range(days[0].childCount)] \
                    if days else []
                if name not in cells:
                    fail("Dates: no day cell reads '%s' (%s)" % (name, cells[7:10]))
            if page == "Dates":
                expect(page, main, pyatspi.ROLE_PUSH_BUTTON, "Previous Month")
                expect(page, main, pyatspi.ROLE_PUSH_BUTTON, "Next Month")
                expect_tabs(page, "Orrery", ["Calendar", "Notes:", "Today"])
            if page == "Places":
                expect(page, main, pyatspi.ROLE_PANEL, "Location")
                expect_tabs(page, "Orrery", ["World Map", "Name:", "Latitude:", "Longitude:",
                                             "New", "Approximate Local Time:"])
            if page == "Options":
                for name in ["Only when I request it", "The first time I start my computer each day",
                             "Every time I start my computer"]:
                    expect(page, main, pyatspi.ROLE_RADIO_BUTTON, name)
                expect(page, main, pyatspi.ROLE_PANEL, "Include on Report")
                # Remove is greyed while no quotation file is chosen.
                expect_tabs(page, "Orrery", ["Daily Quotation", "Add", "Create",
                                             "(radio)", "Sunrise/Sunset",
                                             "Moon rise/Moon set", "Moon Phase",
                                             "Greetings at Startup", "First Name:"])
        # Back to the Places page: the arrows move the map's marker, Enter
        # opens the location dialog.
        key("ctrl+shift+Tab", "ctrl+shift+Tab")
        if not tab_to("Orrery", "World Map"):
            fail("Places: Tab does not reach the map")
            key("alt+n")  # New opens the dialog as well
        else:
            mapc = focused("Orrery")
            if mapc.getRole() != pyatspi.ROLE_CANVAS:
                fail("Places: the map is a %s" % mapc.getRoleName())
            before = mapc.description
            key("Right")
            if mapc.description == before or "Marker at" not in before:
                fail("Places: the arrow keys do not move the marker (%r)" % before)
            if "Places:" not in before:
                fail("Places: the map does not tell the places (%r)" % before)
            key("Return")
        dlg = wait_for("the location dialog",
                       lambda: window_titled("Orrery", "Set Location of Interest"))
        survey("Set Location of Interest", dlg)
        expect("Location", dlg, pyatspi.ROLE_PANEL, "Save As")
        key("Escape")
        # There is no window manager to give the keyboard back.
        focus_window("Lumen Almanac")
        # The Dates page: Enter on the calendar opens the Notes dialog.
        key("ctrl+shift+Tab")
        if not tab_to("Orrery", "Calendar", role=pyatspi.ROLE_TABLE):
            fail("Dates: Tab does not reach the calendar")
        key("Return")
        notes = wait_for("the notes dialog", lambda: window_titled("Orrery", "Notes For The Day"))
        survey("Notes For The Day", notes)
        if not COUNT_ONLY:
            # Shift+F10 in a note opens the dialog's menu, not the edit's.
            focus_window("Notes For The Day")
            f = focused("Orrery")
            if f is None or f.getRole() != pyatspi.ROLE_TEXT:
                fail("Notes: the dialog opens with the focus on %s" %
                     (describe(f) if f is not None else "nothing"))
            # Popup menus are not in the tree: a screen reader learns of them
            # by their events.
            seen = []

            def on_event(event):
                try:
                    seen.append(event.source.name)
                except Exception:  # the source may be gone already
                    pass

            events = ["object:state-changed:focused", "object:state-changed:showing",
                      "window:create"]
            pyatspi.Registry.registerEventListener(on_event, *events)
            # Down selects the menu's first item, which tells its name.
            key("shift+F10")
            key("Down", "Down")
            context = GLib.MainContext.default()
            end = time.time() + 3
            while time.time() < end and "Next Day" not in seen:
                if not context.iteration(False):
                    time.sleep(0.05)
            pyatspi.Registry.deregisterEventListener(on_event, *events)
            names = seen
            if "-v" in sys.argv:
                print("after Shift+F10:", names, file=sys.stderr)
            if "Next Day" not in names:
                fail("Notes: Shift+F10 does not open the dialog's menu")
            key("Escape")
        key("Escape")
    finally:
        proc.terminate()
        proc.wait(10)


def adagio():
    proc = start("Adagio")
    try:
        main = wait_for("Adagio's window",
                        lambda: next((w for w in [app_named("Adagio")] if w is not None and
                                      w.childCount), None))
        time.sleep(0.5)
        win = main.getChildAtIndex(0)
        survey("Adagio", win)
        expect("Adagio", win, pyatspi.ROLE_PANEL, "Source File")
    finally:
        proc.terminate()
        proc.wait(10)


orrery()
adagio()
sys.exit(report())
