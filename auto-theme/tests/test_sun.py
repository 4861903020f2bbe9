"""Our sunrise and sunset against PyEphem's, which come from a full planetary theory."""

from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo

import ephem
import pytest
from rig import BUILD_DIR, run

PLACES = [
    ("Europe/Oslo", 60.0, 10.75),
    ("America/Anchorage", 60.0, -151.0),
    ("Europe/Dublin", 53.35, -6.26),
    ("Asia/Kathmandu", 27.7, 85.3),
    ("America/Guayaquil", -0.2, -78.5),
    ("Pacific/Apia", -13.8, -171.8),
    ("Australia/Adelaide", -34.9, 138.6),
    ("Pacific/Auckland", -46.4, 168.4),
    ("America/Argentina/Ushuaia", -54.8, -68.3),
    ("Atlantic/South_Georgia", -60.0, -27.0),
]


def ephemeris(noon, latitude, longitude):
    """The sun's centre 0.833° below the horizon, in hours of the clock that shows `noon`."""
    observer = ephem.Observer()
    observer.lat, observer.lon = str(latitude), str(longitude)
    observer.pressure, observer.horizon = 0, "-0.833"
    start = ephem.Date(noon.astimezone(timezone.utc).replace(tzinfo=None))
    return [12 + 24 * (event(ephem.Sun(), start=start, use_center=True) - start)
            for event in (observer.previous_rising, observer.next_setting)]


@pytest.mark.parametrize("zone, latitude, longitude", PLACES)
def test_within_three_minutes_through_the_year(zone, latitude, longitude):
    # Early and late in the day the local date is not the UTC date.
    first = datetime(2028, 1, 1, tzinfo=ZoneInfo(zone))
    times = [first + timedelta(days, hours=hour) for days in range(366) for hour in (0.5, 23.5)]
    questions = "".join(f"{zone} {time.timestamp():.0f} {latitude} {longitude}\n" for time in times)
    answers = run(BUILD_DIR / "tests/sun-hours", input=questions).stdout.splitlines()

    for time, answer in zip(times, answers, strict=True):
        noon = time.replace(hour=12, minute=0, tzinfo=timezone(time.utcoffset()))
        ours = [float(hour) % 24 for hour in answer.split()]
        assert ours == pytest.approx(ephemeris(noon, latitude, longitude), abs=3 / 60), time
