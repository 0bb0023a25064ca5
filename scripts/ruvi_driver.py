"""The automation driver of the app as a Python object, for the scripts that play it.

    from ruvi_driver import Driver, nodes, texts
"""
import json
import os
import subprocess
import tempfile


class Driver:
    """One `ruvi --automation` process with a fresh data directory; `send` is one command."""

    def __init__(self, app, seed, flags, window=False, stderr=subprocess.DEVNULL, prefs=None):
        front = [] if window else ["--headless"]
        # A fresh data directory: names and switches stored by earlier runs do not leak in.
        self.data = tempfile.TemporaryDirectory(prefix="ruvi-play-")
        if prefs:
            store_prefs(self.data.name, prefs)
        self.p = subprocess.Popen([app, *front, "--automation", "--seed", str(seed),
                                   "--data-dir", self.data.name, *flags],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=stderr, text=True)

    def send(self, **cmd):
        self.p.stdin.write(json.dumps(cmd) + "\n")
        self.p.stdin.flush()
        answer = json.loads(self.p.stdout.readline())
        if not answer.get("ok"):
            raise RuntimeError(f"{cmd}: {answer.get('error')}")
        return answer

    def close(self):
        try:
            self.send(cmd="quit")
        except Exception:
            pass
        self.p.wait(timeout=10)
        self.data.cleanup()


def store_prefs(data_dir, values):
    """Stored settings (text values) as the app keeps them, for a run that starts signed in."""
    import sqlite3
    db = sqlite3.connect(os.path.join(data_dir, "prefs.sqlite"))
    db.execute("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)")
    for key, value in values.items():
        db.execute("INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, 1, ?)", (key, value))
    db.commit()
    db.close()


def nodes(tree):
    stack = list(tree) if isinstance(tree, list) else [tree]
    while stack:
        n = stack.pop()
        yield n
        stack.extend(n.get("children", []))


def texts(node):
    return [n["text"] for n in nodes(node) if n.get("activeInHierarchy") and n.get("text")]


END_PANELS = ("GameOverPanel", "SkipGameOverPanel", "ComeBackOverPanel")


def end_panel(all_nodes):
    return next((n for n in all_nodes if n["name"] in END_PANELS and n.get("activeInHierarchy")), None)


def game_manager(all_nodes):
    return next((n for n in all_nodes if "currentTurnIndex" in n), None)


def tap_target(all_nodes, seat, mania=False):
    """What a person on `seat` taps now: the offered pawn furthest along, else the die (NEXT in
    Mania) when it is ready; None when it is not their move."""
    gm = game_manager(all_nodes)
    if not gm or not gm.get("hasStarted") or gm.get("gameEnd") or gm["currentTurnIndex"] != seat:
        return None
    offered = [n for n in all_nodes if n.get("moveNow") and n.get("seat") == seat and n.get("activeInHierarchy")]
    if offered:
        return max(offered, key=lambda n: n.get("steps", 0))
    dice = [n for n in all_nodes if n.get("canDiceRoll") and n.get("interactable") and
            not n.get("rolling") and n.get("activeInHierarchy")]
    if not dice:
        return None
    if mania:
        nxt = next((n for n in all_nodes if n["name"] == "NextButton" and n.get("activeInHierarchy")), None)
        return nxt or dice[0]
    return dice[0]
