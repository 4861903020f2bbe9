"""The installed idpatcher on objects from real compilers, with libbpf's look-up as the judge."""

import ctypes
import random
import re
import struct
from pathlib import Path

import pytest
from rig import run

SAMPLE = Path(__file__).with_name("sample.c")
KINDS = {"struct": 4, "union": 5, "typedef": 8, "func": 12}
TYPES = "struct a { int x; } a; struct b { int x; } b;"

libbpf = ctypes.CDLL("libbpf.so.1")
libbpf.btf__parse.restype = ctypes.c_void_p


@pytest.fixture(autouse=True)
def in_own_folder(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)


def idpatcher(*arguments):
    done = run("idpatcher", *arguments, check=False, errors="replace", timeout=60)
    assert done.stdout == ""
    return done.returncode, done.stderr


def id_of(btf_file, kind, name):
    btf = ctypes.c_void_p(libbpf.btf__parse(btf_file.encode(), None))
    found = libbpf.btf__find_by_name_kind(btf, name.encode(), KINDS[kind])
    assert found > 0
    return found


def section(name, file="object"):
    """The section's number, and where it lies in the file."""
    row = rf"\[ *(\d+)\] {re.escape(name)} +\S+ +\w+ (\w+) (\w+)"
    number, offset, size = re.search(row, run("readelf", "-SW", file).stdout).groups()
    return int(number), slice(int(offset, 16), int(offset, 16) + int(size, 16))


def contents():
    return Path("object").read_bytes()


def words():
    data = contents()[section(".BTF_ids")[1]]
    return list(struct.unpack(f"<{len(data) // 4}i", data))


def assemble(body, types=TYPES, flags='"a"'):
    """Makes "object" with that text in .BTF_ids, where @ stands for the symbols' prefix."""
    text = f".pushsection .BTF_ids,{flags}; {body.replace('@', '__BTF_ID__')}; .popsection"
    source = types + '__asm__("' + text.replace('"', '\\"') + '");'
    run("gcc", "-gbtf", "-c", "-xc", "-o", "object", "-", input=source)


def set_header_field(name, field, value):
    """Changes one field of a section header of the 64-bit object."""
    place, form = {
        "type": (4, "<I"), "offset": (24, "<Q"), "align": (48, "<Q"), "entsize": (56, "<Q"),
    }[field]
    image = bytearray(contents())
    struct.pack_into(form, image, elf_header("shoff") + 64 * section(name)[0] + place, value)
    Path("object").write_bytes(image)


def elf_header(field, value=None):
    """Reads one field of the 64-bit object's ELF header, or changes it."""
    place, form = {"phoff": (32, "<Q"), "shoff": (40, "<Q"), "shentsize": (58, "<H")}[field]
    image = bytearray(contents())
    if value is None:
        return struct.unpack_from(form, image, place)[0]
    struct.pack_into(form, image, place, value)
    Path("object").write_bytes(image)
    return value


def assert_refused(line, *options):
    before = contents()
    assert idpatcher(*options, "object") == (255, line + "\n")
    assert contents() == before


DETACH = "pahole --btf_encode_detached=types object"
BUILDS = {
    "relocatable": ("gcc -gbtf -c $0 -o object", "object", "<"),
    "32-bit": ("gcc -m32 -gbtf -c $0 -o object", "object", "<"),
    "big-endian": ("clang-19 --target=bpfeb -g -c $0 -o object", "object", ">"),
    "executable with a trailer": (
        f"gcc -g $0 -o object; {DETACH}; objcopy --add-section .BTF=types object; echo x >>object",
        "object",
        "<",
    ),
    "raw BTF file": (f"gcc -g $0 -o object; {DETACH}", "types", "<"),
    "BTF of another object": (
        "clang-19 --target=powerpc -c $0 -o object; gcc -gbtf -c $0 -o types",
        "types",
        ">",
    ),
    "more sections than a symbol can name": (
        "seq -f '.section .s%g' 66000 >many.s; gcc -gbtf -S $0 -o - >>many.s; as many.s -o object",
        "object",
        "<",
    ),
}


@pytest.mark.parametrize("script, btf, order", BUILDS.values(), ids=BUILDS)
def test_fills_the_section_and_nothing_else(script, btf, order):
    run("sh", "-ec", script, SAMPLE)
    wanted = re.findall(r"SLOT\((\w+), (\w+), \d", SAMPLE.read_text())
    slots = [id_of(btf, kind, name) for kind, name in wanted]
    assert slots[6:] != sorted(slots[6:])
    expected = bytearray(contents())
    filled = [0x01020304, *slots[:6], 4, *sorted(slots[6:])]
    expected[section(".BTF_ids")[1]] = struct.pack(f"{order}12i", *filled)

    options = [] if btf == "object" else ["--btf", btf]
    for _ in range(2):
        assert idpatcher(*options, "object") == (0, "")
        assert contents() == expected


def test_progress_and_warnings():
    twice = "int f(struct a { char c; } *another) { return another->c; }"
    assemble(
        "@set__s: .long 0; @struct__b__1: .long 0; @struct__a__2: .long 0; .size @set__s, 12;"
        "@func__absent__3: .long 7; @struct__a__4: .long 0",
        TYPES + twice,
    )
    a, b = id_of("object", "struct", "a"), id_of("object", "struct", "b")
    status, log = idpatcher("-v", "object")
    second = int(re.search(r"found for 'a': \d+, (\d+)", log)[1])
    assert second > a
    assert (status, log.splitlines()) == (0, [
        "adding symbol s",
        "adding symbol b",
        "adding symbol a",
        "adding symbol absent",
        f"WARN: multiple IDs found for 'a': {a}, {second} - using {a}",
        f"patching addr     4: ID {b:7} [b]",
        f"patching addr     8: ID {a:7} [a]",
        f"patching addr    16: ID {a:7} [a]",
        "WARN: idpatcher: unresolved symbol absent",
        "patching addr    12: ID       0 [absent]",
        "patching addr     0: ID       2 [s]",
        "sorting  addr     4: cnt      2 [s]",
        "update ok for object",
    ])
    assert words() == [2, *sorted([a, b]), 0, a]


def test_a_name_takes_a_hundred_slots_and_no_more():
    slots = [f"@struct__a__{n}: .long 0" for n in range(101)]
    assemble(";".join(slots[:100]))
    assert idpatcher("object") == (0, "")
    assert words() == [id_of("object", "struct", "a")] * 100
    assemble(";".join(slots))
    assert_refused("FAILED symbol a crossed the number of allowed lists")


@pytest.mark.parametrize("body, line", [
    ("@struct__x: .long 0", "FAILED to parse symbol name: struct__x"),
    ("@struct__x_1: .long 0", "FAILED to parse symbol name: struct__x_1"),
    ("@union__: .long 0", "FAILED to parse symbol name: union__"),
    ("@enum__x__1: .long 0", "FAILED unsupported prefix enum__x__1"),
    ("@set__: .long 0", "FAILED to parse set name: set__"),
    ("@set__s: .long 0", "FAILED malformed data for set 's'"),
    ("@set__s: @set_xs: .long 0; .size @set__s, 4; .size @set_xs, 4",
     "FAILED malformed data for set 's'"),
    ("@struct__a__1:", "FAILED patching index 4 out of bounds 4"),
    ("@struct__a__1: .short 0", "FAILED patching index 4 out of bounds 6"),
    ("@set__s: .long 0, 0; .size @set__s, 12", "FAILED patching index 12 out of bounds 12"),
    ("@set__s: .long 0, 0; .size @set__s, 0x400000008",
     "FAILED patching index 17179869192 out of bounds 12"),
])
def test_a_bad_symbol_leaves_even_the_good_slots_alone(body, line):
    assemble("@struct__b__0: .long 0;" + body)
    assert_refused(line)


@pytest.mark.parametrize("name, field, value, line", [
    (".BTF", "type", 8, "FAILED: load BTF from object: No data available"),
    (".BTF_ids", "type", 8, "FAILED to get section({}) data from object"),
    (".symtab", "entsize", 0, "FAILED get section({}) header"),
])
def test_damaged_section_headers(name, field, value, line):
    assemble("@struct__a__1: .long 0")
    line = line.format(section(name)[0])
    set_header_field(name, field, value)
    assert_refused(line)


def one_slot():
    assemble("@struct__a__1: .long 0")


def executable():
    run("sh", "-ec", BUILDS["executable with a trailer"][0], SAMPLE)


def end_of_section_headers():
    (count,) = struct.unpack_from("<H", contents(), 60)
    return elf_header("shoff") + 64 * count


# Each moves ".BTF_ids" where the identifiers would overwrite what the line names.
OVERLAPS = {
    "the ELF header": (one_slot, lambda: 0, "the ELF header"),
    "the end of the ELF header": (one_slot, lambda: 62, "the ELF header"),
    "the program headers": (executable, lambda: elf_header("phoff") + 8, "the program headers"),
    "the section headers": (one_slot, lambda: elf_header("shoff") + 70, "the section headers"),
    "the end of the section headers": (
        one_slot, lambda: end_of_section_headers() - 6, "the section headers"),
    "the symbol table": (one_slot, lambda: section(".symtab")[1].start + 24, ".symtab"),
    "the end of the symbol table": (one_slot, lambda: section(".symtab")[1].stop - 2, ".symtab"),
}


@pytest.mark.parametrize("build, offset, part", OVERLAPS.values(), ids=OVERLAPS)
def test_a_section_that_shares_its_bytes_is_refused(build, offset, part):
    build()
    if part.startswith("."):
        part = f"section({section(part)[0]}) {part}"
    line = f"FAILED section({section('.BTF_ids')[0]}) .BTF_ids overlaps {part}"
    set_header_field(".BTF_ids", "offset", offset())
    assert_refused(line)


def test_a_section_just_past_the_headers_is_patched():
    one_slot()
    sound = contents()
    Path("object").write_bytes(sound + bytes(4))
    set_header_field(".BTF_ids", "offset", len(sound))
    before = contents()
    assert idpatcher("object") == (0, "")
    assert contents() == before[: len(sound)] + struct.pack("<i", id_of("object", "struct", "a"))


def cut_off_last_byte():
    Path("object").write_bytes(contents()[:-1])
    return elf_header("shoff")


# Each damages the object, and returns the number that the line begins with.
OUTSIDE = "{} out of bounds {}"
HEADERS_ELSEWHERE = {
    "section headers past the end": (
        one_slot, lambda: elf_header("shoff", len(contents())), "section headers at " + OUTSIDE),
    "section headers near 2^64": (
        one_slot, lambda: elf_header("shoff", 2**64 - 64), "section headers at " + OUTSIDE),
    "a file cut short in its section headers": (
        one_slot, cut_off_last_byte, "section headers at " + OUTSIDE),
    "section headers larger than they are": (
        one_slot, lambda: elf_header("shentsize", 128), "section headers of {} bytes, expected 64"),
    "program headers past the end": (
        executable, lambda: elf_header("phoff", len(contents())), "program headers at " + OUTSIDE),
}


@pytest.mark.parametrize("build, damage, line", HEADERS_ELSEWHERE.values(), ids=HEADERS_ELSEWHERE)
def test_headers_outside_the_file_are_refused(build, damage, line):
    build()
    value = damage()
    assert_refused("FAILED " + line.format(value, len(contents())))


# Its ELF header's e_shoff, e_shnum and e_shstrndx zeroed.
WITHOUT_SECTION_HEADERS = "gcc -s $0 -o object; " + "; ".join(
    f"dd if=/dev/zero of=object bs=1 seek={at} count={n} conv=notrunc"
    for at, n in [(40, 8), (60, 4)])


@pytest.mark.parametrize("script", [
    "gcc -c -xc /dev/null -o object", "gcc -s $0 -o object", WITHOUT_SECTION_HEADERS,
])
def test_an_object_with_nothing_to_patch_is_left_alone(script):
    run("sh", "-ec", script, SAMPLE)
    before = contents()
    assert idpatcher("object") == (0, "FAILED to find needed sections\n")
    assert idpatcher("--no-fail", "object") == (0, "")
    assert contents() == before


def test_unusable_files_and_arguments():
    run("gcc", "-c", SAMPLE, "-o", "object")
    assert_refused("FAILED: load BTF from object: No such file or directory")
    assert_refused(f"FAILED: load BTF from {SAMPLE}: Protocol error", "--btf", SAMPLE)
    assert idpatcher("none") == (255, "FAILED cannot open none: No such file or directory\n")
    assert idpatcher(SAMPLE) == (255, "FAILED cannot get shdr str ndx\n")
    for arguments in [[], ["object", "-v"], ["--unknown", "object"]]:
        status, log = idpatcher(*arguments)
        assert status == 2 and "usage: idpatcher [<options>] <ELF object>\n" in log


def test_mends_the_alignment_of_a_compressed_section():
    run("gcc", "-g", "-gbtf", "-gz", "-c", SAMPLE, "-o", "object")
    assert idpatcher("object") == (0, "")
    sound = contents()
    set_header_field(".debug_info", "align", 1)
    status, log = idpatcher("-vv", "object")
    assert status == 0 and contents() == sound
    assert "flags 800, type=1\n - fixing wrong alignment sh_addralign 1, expected 8\n" in log


def test_a_write_that_stops_half_way_is_undone():
    run("gcc", "-gbtf", "-c", SAMPLE, "-o", "object")
    before = contents()
    limit = section(".BTF_ids")[1].start + 16
    done = run("prlimit", f"--fsize={limit}", "idpatcher", "object", check=False)
    assert (done.returncode, done.stderr) == (255, "FAILED elf_update(WRITE): File too large\n")
    assert contents() == before


def test_random_damage_never_ends_in_a_signal():
    run("gcc", "-gbtf", "-c", SAMPLE, "-o", "object")
    sound = contents()
    dice = random.Random(1)
    for attempt in range(200):
        image = bytearray(sound[: dice.randrange(len(sound))] if attempt % 10 == 0 else sound)
        for _ in range(4 if image else 0):
            image[dice.randrange(len(image))] = dice.choice([0, 1, 0x80, 0xFF])
        Path("object").write_bytes(image)
        status, log = idpatcher("object")
        assert status == 0 or (status == 255 and "FAILED" in log and contents() == image), attempt
