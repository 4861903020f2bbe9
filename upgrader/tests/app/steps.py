"""Texts and steps that several test files share."""

from upgrade_client import LOGS

INTERNAL_ERROR = "Sorry, an internal error happened."
READY = "Start the upgrade?"
SEND = "Send Report & Close"


def checked(session, view=READY):
    upgrader = session.open_upgrader()
    upgrader.choose("Tirel OS 9 Campus")
    upgrader.see(view)
    return upgrader


def last_log():
    return max(LOGS.glob("*.log"))
