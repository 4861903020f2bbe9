import pytest
from harness import Client, install


@pytest.fixture(autouse=True)
def fresh_machine():
    install()


@pytest.fixture
def root():
    with Client("root") as client:
        yield client
