"""Checks that the installed desktop entry, icons and AppStream data fit together: the entry
starts the installed program without arguments and names an installed icon, every hicolor PNG
has the size of its folder, and the AppStream data names the entry, this release and a
screenshot that the project ships, and its maker.
Usage: check_desktop_files.py PREFIX_DIR PROJECT_VERSION RESOURCES_DIR APP_ID HOMEPAGE MAKER
"""

import configparser
import os
import sys
import xml.etree.ElementTree as ET

prefix, version, resources, APP_ID, HOMEPAGE, MAKER = sys.argv[1:7]
sys.path.insert(0, resources)
from png_reader import read_png  # noqa: E402

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


entry_file = os.path.join(prefix, "share/applications", APP_ID + ".desktop")
parser = configparser.ConfigParser(interpolation=None)
parser.optionxform = str
parser.read(entry_file, encoding="utf-8")
entry = parser["Desktop Entry"]
check(entry.get("Name") == "Зелумбар", "the entry's Name is %r" % entry.get("Name"))
check(entry.get("Categories") == "Utility;FileTools;", "the entry's Categories are %r" % entry.get("Categories"))
exec_line = entry.get("Exec", "").split()
check(len(exec_line) == 1, "Exec passes arguments: %r" % entry.get("Exec"))
check(
    exec_line[:1] == ["zelumbar"] and os.access(os.path.join(prefix, "bin/zelumbar"), os.X_OK),
    "Exec %r is not the installed program" % entry.get("Exec"),
)

icon = entry.get("Icon")
check(icon == APP_ID, "the entry's Icon is %r" % icon)
hicolor = os.path.join(prefix, "share/icons/hicolor")
for folder in sorted(os.listdir(hicolor)):
    apps = os.path.join(hicolor, folder, "apps")
    check(os.listdir(apps) == [icon + (".svg" if folder == "scalable" else ".png")], "%s holds %s" % (apps, os.listdir(apps)))
    if folder != "scalable":
        width, height, _ = read_png(os.path.join(apps, icon + ".png"))
        check(folder == "%dx%d" % (width, height), "the icon in %s is %dx%d" % (folder, width, height))

component = ET.parse(os.path.join(prefix, "share/metainfo", APP_ID + ".metainfo.xml")).getroot()
check(component.findtext("id") == APP_ID, "the AppStream id is %r" % component.findtext("id"))
check(component.findtext("launchable") == APP_ID + ".desktop", "the launchable is %r" % component.findtext("launchable"))
check(component.findtext("url[@type='homepage']") == HOMEPAGE, "the homepage is %r" % component.findtext("url[@type='homepage']"))
check(component.findtext("developer_name") == MAKER, "the developer is %r" % component.findtext("developer_name"))
releases = [r.get("version") for r in component.iter("release")]
check(releases[:1] == [version], "the newest release is %s, not %s" % (releases[:1], version))
images = [i.text for i in component.iter("image")]
check(images != [], "the AppStream data has no screenshot")
for url in images:
    check(url.startswith(HOMEPAGE), "the screenshot %s is not under %s" % (url, HOMEPAGE))
    shipped = os.path.join(resources, url[len(HOMEPAGE) :])
    check(os.path.isfile(shipped), "the screenshot %s is not in resources/" % url)

if failures:
    sys.exit("%d check(s) failed" % len(failures))
print("desktop file checks passed")
