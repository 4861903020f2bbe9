"""A session for the theme program, in which it is the hour that the test wants."""

import time
from pathlib import Path

import desktop
from gi.repository import GLib
from rig import run, wait_for

OWN = "com.tirel.desktop.auto-theme"
INTERFACE = "org.gnome.desktop.interface"
SHELL = "org.gnome.shell.extensions.user-theme"
XFCONF = [("xfwm4", "/general/theme"), ("xsettings", "/Net/ThemeName"),
          ("xsettings", "/Net/IconThemeName")]
DEBUG = {"G_MESSAGES_DEBUG": "tirel-auto-theme"}

# Stands in for the shell extension's, in a folder that is searched before the system's.
SHELL_SCHEMA = f"""<schemalist><schema id="{SHELL}" path="/org/gnome/shell/extensions/user-theme/">
  <key name="name" type="s"><default>''</default></key>
</schema></schemalist>"""
SHELL_SCHEMA_DIR = Path("/tmp/shell-schemas")


class Session(desktop.Session):
    """Gets its local time from a made-up time zone, on whose meridian lies `longitude`."""

    def __init__(self, kind, hour, display=False):
        super().__init__(desktop=kind, display=display)
        self.kind = kind
        minutes_east = round(hour * 60 - time.time() / 60 + 720) % 1440 - 720
        self.longitude = minutes_east / 4
        sign = "-" if minutes_east > 0 else "+"
        self.environment["TZ"] = "HERE{}{}:{:02}".format(sign, *divmod(abs(minutes_east), 60))

        SHELL_SCHEMA_DIR.mkdir(exist_ok=True)
        (SHELL_SCHEMA_DIR / "shell.gschema.xml").write_text(SHELL_SCHEMA)
        run("glib-compile-schemas", SHELL_SCHEMA_DIR)
        self.environment["GSETTINGS_SCHEMA_DIR"] = str(SHELL_SCHEMA_DIR)

        self.configure(enabled="true", day_theme="Day", night_theme="Night")
        for channel, name in XFCONF:
            self.set_xfconf(channel, name, GLib.Variant("s", ""))

    def configure(self, **keys):
        for key, value in keys.items():
            self.set_setting(OWN, key.replace("_", "-"), value)

    def themes(self):
        return {"interface": [self.setting(INTERFACE, key)
                              for key in ("gtk-theme", "icon-theme", "color-scheme")],
                "shell": self.setting(SHELL, "name"),
                "xfconf": [self.xfconf(*where) for where in XFCONF]}

    def wait_for_theme(self, name):
        """Until the theme is set wherever this desktop keeps it, and nowhere else."""
        expected = {"interface": [name, name, "prefer-dark" if name == "Night" else "prefer-light"],
                    "shell": name if self.kind == "GNOME" else "",
                    "xfconf": [name if self.kind == "XFCE" else ""] * 3}
        wait_for(lambda: self.themes() == expected, lambda: f"{expected}, not {self.themes()}")
