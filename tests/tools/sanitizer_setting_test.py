"""Every test that runs the tool runs it with the sanitizer setting that keeps
the leak check's tracer from crashing at exit, whichever folder or file the
test was added in.

Usage: sanitizer_setting_test.py CTEST BUILD_DIR TOOL SETTING
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import child_limits  # noqa: E402

CTEST, BUILD, TOOL, SETTING = sys.argv[1:5]


def main():
    listed = child_limits.run([CTEST, "--show-only=json-v1", "--test-dir", BUILD], capture_output=True, text=True,
                              check=True)
    tests = json.loads(listed.stdout)["tests"]
    # The tool itself, or a script handed the tool to run (a check that only
    # reads the file, as the runpath check does with sh, does not run it).
    runs = [t for t in tests if t.get("command") and
            (t["command"][0] == TOOL or ("python" in os.path.basename(t["command"][0]) and TOOL in t["command"]))]
    missing = []
    for test in runs:
        environment = []
        for prop in test.get("properties", []):
            if prop["name"] == "ENVIRONMENT":
                environment = prop["value"]
        if SETTING not in environment:
            missing.append(test["name"])
    if not runs:
        print("no test runs %s" % TOOL)
        return 1
    if missing:
        print("without %s: %s" % (SETTING, ", ".join(missing)))
        return 1
    print("%d tests run the tool, each with %s" % (len(runs), SETTING))
    return 0


if __name__ == "__main__":
    sys.exit(main())
