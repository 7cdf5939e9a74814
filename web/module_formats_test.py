"""The browser build's libopenmpt reads the same module formats, with the same sample
decoders (MO3's compressed samples among them), as the desktop's.

module_formats_test.py EMULATOR PROGRAM: PROGRAM is module_formats built for WebAssembly."""

import ctypes
import subprocess
import sys


def desktop():
    library = ctypes.CDLL("libopenmpt.so.0")
    library.openmpt_get_string.restype = ctypes.c_void_p
    library.openmpt_get_supported_extensions.restype = ctypes.c_void_p

    def text(pointer):
        value = ctypes.string_at(pointer).decode()
        library.openmpt_free_string(ctypes.c_void_p(pointer))
        return value

    features = text(library.openmpt_get_string(b"library_features"))
    return [features] + text(library.openmpt_get_supported_extensions()).split(";")


def main():
    emulator, program = sys.argv[1:3]
    browser = subprocess.run([emulator, program], check=True, capture_output=True, text=True).stdout.splitlines()
    expected = desktop()
    features = [set(lines[0].split()) for lines in (browser, expected)]
    failures = 0
    if features[0] != features[1]:
        print("decoders differ: browser %s, desktop %s" % tuple(sorted(f) for f in features))
        failures += 1
    if sorted(browser[1:]) != sorted(expected[1:]):
        print("formats differ: only in the browser %s, only on the desktop %s"
              % (sorted(set(browser[1:]) - set(expected[1:])), sorted(set(expected[1:]) - set(browser[1:]))))
        failures += 1
    if failures:
        return 1
    print("decoders %s, %d formats" % (" ".join(sorted(features[0])), len(browser) - 1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
