#!/usr/bin/env python3
"""The signed-in window read from outside through AT-SPI, as a screen reader reads it: the sidebar
and message rows, names of every control, the tabs, focus events on F6, a reaction chip pressed
through its action (seen on the server), and nothing hidden announced as showing.

    tst_atspi_tree.py BIN_DIR      (BIN_DIR holds ostrel and kavro-server)
"""

import datetime
import os
import re
import subprocess
import sys
import traceback
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_session import Session, wait_for  # noqa: E402

import gi  # noqa: E402

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

R = Atspi.Role
CONTROL_ROLES = {R.PUSH_BUTTON, R.TOGGLE_BUTTON, R.CHECK_BOX, R.RADIO_BUTTON, R.PAGE_TAB, R.LINK, R.MENU_ITEM,
                 R.COMBO_BOX}
PRIVATE_USE = re.compile("[\ue000-\uf8ff]")


def pump():
    ctx = GLib.MainContext.default()
    while ctx.iteration(False):
        pass


def walk(node, showing_only=True):
    """Every object under node (node included); with showing_only, only showing branches."""
    try:
        if showing_only and not node.get_state_set().contains(Atspi.StateType.SHOWING):
            return
        count = node.get_child_count()
    except GLib.Error:
        return  # gone while we read
    yield node
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except GLib.Error:
            continue
        if child is not None:
            yield from walk(child, showing_only)


def find(root, role, name=None, pattern=None, showing_only=True):
    for o in walk(root, showing_only):
        try:
            if o.get_role() != role:
                continue
            n = o.get_name()
        except GLib.Error:
            continue
        if (name is None or n == name) and (pattern is None or re.search(pattern, n)):
            return o
    return None


def children(node):
    return [c for c in (node.get_child_at_index(i) for i in range(node.get_child_count())) if c is not None]


def states(o):
    return o.get_state_set()


def press(o):
    action = o.get_action_iface()
    names = [action.get_action_name(i) for i in range(action.get_n_actions())]
    assert "Press" in names or "press" in [n.lower() for n in names], f"{o.get_name()!r} offers {names}"
    idx = [n.lower() for n in names].index("press")
    assert action.do_action(idx), f"pressing {o.get_name()!r} failed"


def clock(ts):
    return datetime.datetime.fromtimestamp(float(ts)).strftime("%I:%M %p").lstrip("0")


class Checks:
    def __init__(self, session):
        self.s = session
        self.failures = []
        self.passed = 0

    def check(self, name, fn):
        try:
            fn()
            self.passed += 1
            print(f"PASS   : {name}")
        except Exception:  # noqa: BLE001 - every failure is reported, the run goes on
            print(f"FAIL!  : {name}\n{traceback.format_exc()}")
            self.failures.append(name)

    # ---- set-up
    def app(self):
        def found():
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                a = desktop.get_child_at_index(i)
                if a is not None and a.get_name() == "OSTREL":
                    return a
            return None
        return wait_for("OSTREL on the accessibility bus", found, timeout=60)

    def sign_in(self):
        self.root = self.app()
        field = wait_for("the code field", lambda: find(self.root, R.TEXT))
        assert field.get_editable_text_iface().set_text_contents(self.s.code())
        press(wait_for("Continue", lambda: find(self.root, R.PUSH_BUTTON, "Continue")))
        self.sidebar = wait_for("the sidebar list", lambda: find(self.root, R.LIST, "Conversations"), timeout=60)
        self.messages = wait_for("the message list", lambda: find(self.root, R.LIST, "Messages"), timeout=30)
        self.ada = self.s.token("ada")
        self.ben = self.s.token("ben")
        convs = self.s.http(self.ada, "GET", "/kavro/conversations")["conversations"]
        self.conversations = convs
        self.general = next(c["id"] for c in convs if c.get("name") == "general")

    # ---- checks
    def sidebar_rows(self):
        items = [c for c in children(self.sidebar) if c.get_role() == R.LIST_ITEM]
        names = [i.get_name() for i in items]
        assert "ben, direct message, 2 unread, starred" in names, names
        for c in self.conversations:
            if c.get("kind", "channel") != "channel" or not c.get("is_member"):
                continue
            kind = "private channel" if c.get("is_private") else "channel"
            rows = [n for n in names if n.startswith(f"{c['name']}, {kind}")]
            if not rows:
                continue  # below the fold
            assert len(rows) == 1, (c["name"], rows)
            # A muted channel says so and shows no count.
            unread = 0 if c.get("is_muted") else c.get("unread_count_display", 0)
            assert ("muted" in rows[0]) == bool(c.get("is_muted")), rows[0]
            assert re.search(r"\d+ unread", rows[0]) is None if unread == 0 else f"{unread} unread" in rows[0], \
                (rows[0], unread)
        for item in items:
            assert states(item).contains(Atspi.StateType.SHOWING), item.get_name()

    def message_rows(self):
        history = self.s.http(self.ada, "GET", f"/kavro/conversations/{self.general}/history?limit=50")["messages"]
        by_time = {}
        for m in history:
            by_time.setdefault(clock(m["ts"]), []).append(m)
        rows = [c.get_name() for c in children(self.messages) if c.get_role() == R.LIST_ITEM]
        assert rows, "no message rows"
        for row in rows:
            match = re.match(r"^(.+?), (\d{1,2}:\d\d [AP]M), (.+)$", row, re.S)
            assert match, f"{row!r} does not read author, time, text"
            assert match.group(2) in by_time, f"{row!r}: no message of the conversation at {match.group(2)}"
        latency = next(m for m in reversed(history) if m["text"].startswith("Latency on `web-client`"))
        expected = f"Farid, {clock(latency['ts'])}, Latency on web-client is down to 48 ms after the cache change"
        assert any(r.startswith(expected) for r in rows), (expected, rows)

    def live_row_and_reaction(self):
        text = f"Screen reader check {uuid.uuid4().hex[:6]}"
        posted = self.s.http(self.ben, "POST", f"/kavro/conversations/{self.general}/messages",
                             {"text": text, "client_msg_id": str(uuid.uuid4())})
        ts = posted.get("ts") or posted.get("message", {}).get("ts")
        self.s.http(self.ben, "POST", f"/kavro/conversations/{self.general}/messages/{ts}/reactions",
                    {"name": "tada"})
        row = wait_for("the new row", lambda: find(self.messages, R.LIST_ITEM, pattern=re.escape(text)))
        assert row.get_name().startswith(f"ben, {clock(ts)}, {text}"), row.get_name()
        chip = wait_for("the reaction chip", lambda: find(row, R.PUSH_BUTTON, ":tada: reaction, 1"))
        press(chip)

        def tada(count, mine):
            msgs = self.s.http(self.ada, "GET", f"/kavro/conversations/{self.general}/history?limit=50")["messages"]
            m = next(m for m in msgs if m["ts"] == ts)
            return any(r["name"] == "tada" and bool(r.get("reacted")) == mine and r.get("count") == count
                       for r in m.get("reactions", []))
        wait_for("ada's reaction on the server", lambda: tada(2, True))
        chip = wait_for("the chip to read yours", lambda: find(row, R.PUSH_BUTTON, ":tada: reaction, 2, yours"))
        press(chip)
        wait_for("ada's reaction gone from the server", lambda: tada(1, False))
        wait_for("the chip to read ben's alone", lambda: find(row, R.PUSH_BUTTON, ":tada: reaction, 1"))

    def one_profile_control_per_row(self):
        for item in children(self.messages):
            names = [c.get_name() for c in children(item)]
            assert len(names) == len(set(names)), f"{item.get_name()!r} has repeated controls {names}"

    def named_fields_and_links(self):
        assert find(self.root, R.TEXT, "Message #general"), "the composer is unnamed"
        assert find(self.root, R.TEXT, "Search Vennick"), "the search field is unnamed"
        # A link posted now sits at the bottom, in view whatever the window's height or the day dividers.
        url = f"https://wiki.vennick.example/check-{uuid.uuid4().hex[:6]}"
        self.s.http(self.ben, "POST", f"/kavro/conversations/{self.general}/messages",
                    {"text": f"Runbook: <{url}>", "client_msg_id": str(uuid.uuid4())})
        link = wait_for("a link in view", lambda: find(self.messages, R.LINK, url))
        assert link.get_name() == url, link.get_name()

    def every_control_named(self):
        bad = []
        for o in walk(self.root):
            try:
                role, name = o.get_role(), o.get_name()
            except GLib.Error:
                continue
            if PRIVATE_USE.search(name):
                bad.append((o.get_role_name(), name))
            elif role in CONTROL_ROLES and not re.search(r"\w", name):
                bad.append((o.get_role_name(), name))
        assert not bad, f"unnamed or glyph-named: {bad}"

    def tabs_are_page_tabs(self):
        for name in ("Home", "Threads", "Activity", "Messages", "Files", "Pins", "About"):
            assert find(self.root, R.PAGE_TAB, name), f"{name} is not a page tab"
        assert states(find(self.root, R.PAGE_TAB, "Home")).contains(Atspi.StateType.SELECTED)
        assert states(find(self.root, R.PAGE_TAB, "Messages")).contains(Atspi.StateType.SELECTED)
        files = find(self.root, R.PAGE_TAB, "Files")
        assert not states(files).contains(Atspi.StateType.SELECTED)
        press(files)
        wait_for("Files selected", lambda: states(files).contains(Atspi.StateType.SELECTED))
        messages = find(self.root, R.PAGE_TAB, "Messages")
        assert not states(messages).contains(Atspi.StateType.SELECTED)
        press(messages)
        wait_for("Messages selected again", lambda: states(messages).contains(Atspi.StateType.SELECTED))
        self.messages = wait_for("the message list", lambda: find(self.root, R.LIST, "Messages"))

    def hidden_not_showing(self):
        hidden = ["No messages yet", "Editing message", "People and groups", "thumbsup", "Cancel (Esc)"]
        for o in walk(self.root, showing_only=False):
            try:
                name = o.get_name()
                if name in hidden:
                    assert not states(o).contains(Atspi.StateType.SHOWING), f"{name!r} is announced as showing"
            except GLib.Error:
                continue

    def f6_focus_events(self):
        events = []
        listener = Atspi.EventListener.new(
            lambda e: events.append((e.source.get_role_name(), e.source.get_name())) if e.detail1 else None)
        listener.register("object:state-changed:focused")
        try:
            window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "OSTREL$"], env=self.s.env,
                                    capture_output=True, text=True).stdout.split()[0]
            subprocess.run(["xdotool", "windowfocus", "--sync", window], env=self.s.env, check=True)
            seen = []
            for _ in range(3):
                before = len(events)
                self.s.key("F6")
                wait_for("a focus event after F6", lambda: len(events) > before, pump=pump)
                seen.append(events[-1])
            print(f"focus after F6: {seen}")
            assert len(set(seen)) == 3, f"F6 did not move focus through regions: {seen}"
            for role, name in seen:
                assert name, f"focus moved to an unnamed {role}"
        finally:
            listener.deregister("object:state-changed:focused")


def main():
    session = Session(sys.argv[1])
    checks = Checks(session)
    try:
        session.start()
        checks.check("signs in through the code field", checks.sign_in)
        if checks.failures:
            raise SystemExit(1)
        checks.check("sidebar rows read as on screen", checks.sidebar_rows)
        checks.check("message rows read author, time, text", checks.message_rows)
        checks.check("one profile control per message row", checks.one_profile_control_per_row)
        checks.check("composer, search field and links are named", checks.named_fields_and_links)
        checks.check("every control has a name, no glyph names", checks.every_control_named)
        checks.check("hidden widgets are not showing", checks.hidden_not_showing)
        checks.check("rail and conversation tabs are page tabs", checks.tabs_are_page_tabs)
        checks.check("a new row appears, its reaction chip toggles the reaction", checks.live_row_and_reaction)
        checks.check("F6 is heard as focus events", checks.f6_focus_events)
    except SystemExit:
        pass
    except Exception:  # noqa: BLE001
        traceback.print_exc()
        checks.failures.append("set-up")
    finally:
        if checks.failures:
            print(session.log()[-3000:])
        session.stop()
    print(f"Totals: {checks.passed} passed, {len(checks.failures)} failed")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
