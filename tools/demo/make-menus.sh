#!/usr/bin/env bash
# Draws the pictures of the demo's menu screens with ImageMagick and DejaVu
# Sans (fonts-dejavu-core), and makes the collector's-edition extras the
# extras screen copies (our own art and sound, no outside files):
#
#   common/menu, common/options,      a panel and one labelled button per
#   common/profiles, common/extras    choice, a check mark, the "name taken"
#                                     warning, the name field's box, the
#                                     volume sliders' labels,
#                                     groove and knob
#   common/menu                       the words and the address box shown
#                                     when no browser can open the website
#   common/hud                        the menu button above the bar's left end
#   CE/wallpapers                     the lantern room and the shore as
#                                     1024x768 and 1920x1080 JPEG wallpapers
#   CE/soundtrack                     the lighthouse theme
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
demo=$root/demo
scenes=$demo/data/scenes
im=/usr/bin/convert
png="-depth 8 -strip -define png:exclude-chunks=date,time"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
mkdir -p "$scenes/common/menu" "$scenes/common/options" "$scenes/common/profiles" "$scenes/common/extras" \
  "$demo/CE/wallpapers" "$demo/CE/soundtrack"

# The panel behind every screen: night blue with a brass rim, stretched by
# the scene files.
panel() {
  $im -size 256x256 xc:none \
    -fill '#8a6a32' -draw "roundrectangle 0,0 255,255 24,24" \
    -fill '#1a2238f0' -draw "roundrectangle 6,6 249,249 20,20" \
    $png "$1"
}

# A button: a brass plate with its label in cream.
button() { # $1 = file, $2 = label
  $im -size 520x110 xc:none \
    -fill '#8a6a32' -draw "roundrectangle 0,0 519,109 26,26" \
    -fill '#3b2a1c' -draw "roundrectangle 6,6 513,103 22,22" \
    -font "$font" -pointsize 46 -fill '#f0e4c8' -gravity center -annotate +0+0 "$2" \
    $png "$1"
}

for screen in menu options profiles extras; do
  panel "$scenes/common/$screen/panel.png"
done

button "$scenes/common/menu/options.png" "Options"
button "$scenes/common/menu/profiles.png" "Profiles"
button "$scenes/common/menu/extras.png" "Extras"
button "$scenes/common/menu/website.png" "Our website"
button "$scenes/common/menu/restart.png" "Restart"
button "$scenes/common/menu/quit.png" "Quit"
button "$scenes/common/menu/back.png" "Back to the game"
# The website's note leads back to the menu's buttons.
button "$scenes/common/menu/link_back.png" "Back"

button "$scenes/common/options/fullscreen.png" "Full screen"
button "$scenes/common/options/aspect.png" "Keep the shape"
button "$scenes/common/options/cursor.png" "System pointer"
button "$scenes/common/options/save.png" "Save settings"
button "$scenes/common/options/back.png" "Back"

button "$scenes/common/profiles/anna.png" "Name: Anna"
button "$scenes/common/profiles/tom.png" "Name: Tom"
button "$scenes/common/profiles/create.png" "Create"
# A profile's button: its label on the left, the profile's name (drawn by
# the game) on the right.
slot_button() { # $1 = file, $2 = label
  $im -size 520x110 xc:none \
    -fill '#8a6a32' -draw "roundrectangle 0,0 519,109 26,26" \
    -fill '#3b2a1c' -draw "roundrectangle 6,6 513,103 22,22" \
    -font "$font" -pointsize 34 -fill '#c8b898' -gravity west -annotate +30+0 "$2" \
    $png "$1"
}
slot_button "$scenes/common/profiles/slot_1.png" "Profile 1"
slot_button "$scenes/common/profiles/slot_2.png" "Profile 2"
button "$scenes/common/profiles/delete.png" "Delete"
button "$scenes/common/profiles/continue.png" "Continue"
button "$scenes/common/profiles/back.png" "Back"

button "$scenes/common/extras/screenshot.png" "Screenshot"
button "$scenes/common/extras/wallpaper.png" "Wallpaper"
button "$scenes/common/extras/soundtrack.png" "Soundtrack"
button "$scenes/common/extras/back.png" "Back"

# The check mark beside a chosen button, and the warning of a taken name.
check() {
  $im -size 96x96 xc:none \
    -fill '#8a6a32' -draw "circle 48,48 48,4" \
    -fill '#3b2a1c' -draw "circle 48,48 48,10" \
    -stroke '#e8b040' -strokewidth 10 -fill none -draw "polyline 26,50 42,66 70,30" \
    $png "$1"
}
for screen in options profiles extras; do
  check "$scenes/common/$screen/check.png"
done

# The options' volume sliders: a label per volume, a groove and a brass knob.
for label in Music Sound Voice; do
  $im -size 220x70 xc:none -font "$font" -pointsize 40 -fill '#f0e4c8' -gravity west \
    -annotate +0+0 "$label" $png "$scenes/common/options/label_${label,,}.png"
done
$im -size 400x24 xc:none -fill '#8a6a32' -draw "roundrectangle 0,0 399,23 11,11" \
  -fill '#0e1424' -draw "roundrectangle 4,4 395,19 7,7" $png "$scenes/common/options/groove.png"
$im -size 48x48 xc:none -fill '#8a6a32' -draw "circle 24,24 24,2" \
  -fill '#e8b040' -draw "circle 24,24 24,8" $png "$scenes/common/options/knob.png"
$im -size 520x80 xc:none -font "$font" -pointsize 40 -fill '#ff9a7a' -gravity center \
  -annotate +0+0 "That name is taken" $png "$scenes/common/profiles/taken.png"
# The box of the profile screen's name field: a dark inset with a brass rim.
$im -size 520x80 xc:none \
  -fill '#8a6a32' -draw "roundrectangle 0,0 519,79 14,14" \
  -fill '#0e1424' -draw "roundrectangle 4,4 515,75 10,10" \
  $png "$scenes/common/profiles/field.png"

# The yes/no question that stands in place of a screen's buttons before
# Restart and Delete, its answers, and the profile screen's request for a
# name (shown when a game is asked for while no named profile is selected).
question() { # $1 = file, $2 = text (two lines)
  $im -size 620x200 xc:none -font "$font" -pointsize 40 -fill '#f0e4c8' -gravity center \
    -interline-spacing 8 -annotate +0+0 "$2" $png "$1"
}
question "$scenes/common/menu/ask_restart.png" $'Start this profile\'s game over?\nWhat was played is lost.'
# The profile's name stands on the empty middle line (drawn by the game).
question "$scenes/common/profiles/ask_delete.png" $'Delete the profile\n\nand its saved game?'
for screen in menu profiles; do
  button "$scenes/common/$screen/yes.png" "Yes"
  button "$scenes/common/$screen/no.png" "No"
done
$im -size 620x80 xc:none -font "$font" -pointsize 36 -fill '#ff9a7a' -gravity center \
  -annotate +0+0 "Choose a name, then Create" $png "$scenes/common/profiles/need_name.png"
# Above the requests: what the name field takes (it drops anything else).
$im -size 620x40 xc:none -font "$font" -pointsize 24 -fill '#c8bca0' -gravity center \
  -annotate +0+0 "Names: letters and digits only" $png "$scenes/common/profiles/name_rule.png"
# The same request while a named profile is there to be chosen.
$im -size 700x80 xc:none -font "$font" -pointsize 36 -fill '#ff9a7a' -gravity center \
  -annotate +0+0 "Choose a profile, or a new name" $png "$scenes/common/profiles/need_profile.png"
# Shown when Create finds every profile named.
$im -size 620x80 xc:none -font "$font" -pointsize 36 -fill '#ff9a7a' -gravity center \
  -annotate +0+0 "No free profile: delete one" $png "$scenes/common/profiles/no_room.png"

# The menu's word when no web browser could be started for "Our website"
# (it stands in place of the buttons, over the website's address, which the
# game draws on its box).
$im -size 700x200 xc:none -font "$font" -pointsize 38 -fill '#ff9a7a' -gravity center \
  -interline-spacing 8 -annotate +0+0 $'No web browser could be\nstarted on this computer.\nThe website is at:' \
  $png "$scenes/common/menu/link_words.png"
$im -size 700x80 xc:none \
  -fill '#8a6a32' -draw "roundrectangle 0,0 699,79 14,14" \
  -fill '#0e1424' -draw "roundrectangle 4,4 695,75 10,10" \
  $png "$scenes/common/menu/field.png"

# The notice of a save folder that cannot be written: its panel, its words
# (the folder itself is drawn by the game) and its button.
mkdir -p "$scenes/common/save_notice"
panel "$scenes/common/save_notice/panel.png"
$im -size 1300x150 xc:none -font "$font" -pointsize 44 -fill '#ff9a7a' -gravity center \
  -interline-spacing 10 -annotate +0+0 $'The game cannot be saved.\nThis folder cannot be written:' \
  $png "$scenes/common/save_notice/words.png"
$im -size 1400x80 xc:none \
  -fill '#8a6a32' -draw "roundrectangle 0,0 1399,79 14,14" \
  -fill '#0e1424' -draw "roundrectangle 4,4 1395,75 10,10" \
  $png "$scenes/common/save_notice/field.png"
button "$scenes/common/save_notice/ok.png" "Play on"

# The HUD's menu button: three brass bars on a round plate.
$im -size 96x96 xc:none \
  -fill '#8a6a32' -draw "circle 48,48 48,4" \
  -fill '#3b2a1c' -draw "circle 48,48 48,10" \
  -fill '#e8b040' -draw "rectangle 28,30 68,36" -draw "rectangle 28,45 68,51" -draw "rectangle 28,60 68,66" \
  $png "$scenes/common/hud/menu.png"

# The wallpapers: the locations' own pictures at the wallpaper sizes.
for size in 1024x768 1920x1080; do
  $im "$scenes/lighthouse/background.png" -resize "$size!" -quality 85 -strip \
    "$demo/CE/wallpapers/lighthouse_wallpaper01_$size.jpg"
  $im "$scenes/lighthouse_shore/background.png" -resize "$size!" -quality 85 -strip \
    "$demo/CE/wallpapers/lighthouse_wallpaper02_$size.jpg"
done
cp "$demo/data/music/lighthouse_theme.ogg" "$demo/CE/soundtrack/01_lighthouse_theme.ogg"
echo "menu pictures and extras written under $demo"
