#!/usr/bin/env python3
"""Draws the programs' pictures and icons with ImageMagick and the DejaVu fonts (Debian packages
imagemagick and fonts-dejavu-core). The output is committed beside the programs' resource scripts;
run this again after changing a picture:

    tools/pictures/draw_pictures.py launcher   # launcher/res: loading.bmp, updating.bmp, qolauncher.ico
    tools/pictures/draw_pictures.py updater    # updater/res: progress.bmp, qoupdater.ico
    tools/pictures/draw_pictures.py all

Every picture is 661 x 381 pixels, the size of the 441 x 234 dialog units of the programs' main
dialogs at 96 DPI. Fixed places that the programs rely on: the progress track around x 50-612,
y 273-303 (the bar itself sits at 55,277, 550 x 24), the launcher's close cross at x 621-644,
y 11-39, and the strip y 305-327 where the programs draw their own labels, kept plain.
"""
import os
import shutil
import subprocess
import sys
import tempfile

WIDTH, HEIGHT = 661, 381
FONT_DIR = "/usr/share/fonts/truetype/dejavu"
FONT = os.path.join(FONT_DIR, "DejaVuSans.ttf")
FONT_BOLD = os.path.join(FONT_DIR, "DejaVuSans-Bold.ttf")
REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# The bar's own colours, so that logo and bar belong together.
CYAN, MAGENTA = "#03D9D9", "#FF007A"

LOOKS = {
    # name: (top colour, bottom colour, glow colour, caption)
    "loading": ("#1F5FD1", "#0A2566", "#3D86F5", "Loading, please wait"),
    "updating": ("#0F5C63", "#062A30", "#1E8C8F", "Updating, please wait"),
    "progress": ("#0F5C63", "#062A30", "#1E8C8F", "Installing the update"),
}
FOOTER = "\u00a9 OrvoSoft  \u00b7  Quelto Player  \u00b7  Keep the program open until it finishes"


def convert():
    tool = shutil.which("convert")
    if tool is None:
        sys.exit("ImageMagick's convert is missing (Debian package imagemagick)")
    return tool


def run(*args):
    subprocess.run([convert(), *args], check=True)


def logo_badge(path, size):
    """A round badge in the bar's colours with a white play sign and three sound bars."""
    s = size
    r = s / 2 - 1
    c = s / 2
    tri = [(c - s * 0.17, c - s * 0.24), (c - s * 0.17, c + s * 0.24), (c + s * 0.26, c)]
    bars = []
    for k, h in enumerate((0.10, 0.17, 0.10)):
        x = c - s * 0.36 + k * s * 0.075
        bars.append(f"roundrectangle {x:.1f},{c - s * h:.1f} {x + s * 0.045:.1f},{c + s * h:.1f} "
                    f"{s * 0.02:.1f},{s * 0.02:.1f}")
    run("-size", f"{s}x{s}", "-define", "gradient:angle=135", f"gradient:{CYAN}-{MAGENTA}",
        # the disc: the gradient masked by a circle
        "(", "-size", f"{s}x{s}", "xc:black", "-fill", "white",
        "-draw", f"circle {c},{c} {c},{c - r}", ")",
        "-alpha", "off", "-compose", "copy_opacity", "-composite", "-compose", "over",
        "-fill", "white", "-stroke", "none",
        "-draw", "polygon " + " ".join(f"{x:.1f},{y:.1f}" for x, y in tri),
        "-fill", "#FFFFFFB0",
        *sum((["-draw", b] for b in bars), []),
        "-strip", path)


def draw_picture(look, path, with_cross):
    top, bottom, glow, caption = LOOKS[look]
    with tempfile.TemporaryDirectory() as tmp:
        badge = os.path.join(tmp, "badge.png")
        logo_badge(badge, 92)
        cross = []
        if with_cross:
            # the close area is x 621-644, y 11-39; the cross is centred in it
            cross = ["-stroke", "#FFFFFFD8", "-strokewidth", "3", "-fill", "none",
                     "-draw", "line 625,17 640,33", "-draw", "line 640,17 625,33"]
        run("-size", f"{WIDTH}x{HEIGHT}", f"gradient:{top}-{bottom}",
            # a soft light behind the logo
            "(", "-size", f"{WIDTH}x{HEIGHT}", "xc:none", "-fill", glow + "90",
            "-draw", "ellipse 330,118 250,95 0,360", "-blur", "0x45", ")",
            "-compose", "over", "-composite",
            # logo: badge and word mark in the upper half
            badge, "-geometry", "+118+62", "-composite",
            "-font", FONT_BOLD, "-pointsize", "46", "-fill", "white", "-stroke", "none",
            "-annotate", "+226+121", "Quelto",
            "-font", FONT, "-pointsize", "46", "-fill", "#DCE8FF",
            "-annotate", "+408+121", "Player",
            "-font", FONT, "-pointsize", "14", "-fill", "#FFFFFFB0",
            "-annotate", "+229+147", "play  \u00b7  move  \u00b7  score",
            # caption under the logo
            "-font", FONT, "-pointsize", "19", "-fill", "#F0F0F0", "-gravity", "north",
            "-annotate", "+0+212", caption, "-gravity", "northwest",
            # the light rounded track of the bar
            "-fill", "#FFFFFF38", "-draw", "roundrectangle 50,273 612,303 15,15",
            "-fill", "#F0F0F0", "-draw", "roundrectangle 53,275 609,301 12,12",
            *cross,
            # small print at the bottom
            "-stroke", "none", "-font", FONT, "-pointsize", "11", "-fill", "#FFFFFF99",
            "-gravity", "south", "-annotate", "+0+14", FOOTER,
            "-alpha", "off", "-type", "TrueColor", "-define", "bmp:format=bmp3",
            "BMP3:" + path)


def draw_icon(path):
    with tempfile.TemporaryDirectory() as tmp:
        badge = os.path.join(tmp, "badge.png")
        logo_badge(badge, 256)
        run(badge, "-strip", "-define", "icon:auto-resize=256,48,32,16", path)


def draw_launcher():
    res = os.path.join(REPO, "launcher", "res")
    os.makedirs(res, exist_ok=True)
    draw_picture("loading", os.path.join(res, "loading.bmp"), with_cross=True)
    draw_picture("updating", os.path.join(res, "updating.bmp"), with_cross=True)
    draw_icon(os.path.join(res, "qolauncher.ico"))


def draw_updater():
    res = os.path.join(REPO, "updater", "res")
    os.makedirs(res, exist_ok=True)
    draw_picture("progress", os.path.join(res, "progress.bmp"), with_cross=False)
    draw_icon(os.path.join(res, "qoupdater.ico"))


def main(argv):
    targets = argv[1:] or ["all"]
    for target in targets:
        if target in ("launcher", "all"):
            draw_launcher()
        if target in ("updater", "all"):
            draw_updater()
        if target not in ("launcher", "updater", "all"):
            sys.exit(f"unknown target {target!r}: launcher, updater or all")


if __name__ == "__main__":
    main(sys.argv)
