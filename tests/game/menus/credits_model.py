#!/usr/bin/env python3
"""A model of the credits' timing, worked out from its description alone: scroll starts at 800 and falls 0.5
a step; a step that leaves scroll + 1344 below 0 asks for the main menu and sets volume back to 1; while the
credits track plays, volume falls 0.003 in each step whose scroll is below 192 - 1344, and the track's gain
becomes the music volume times volume.

Usage: credits_model.py
Prints: the step that asks for the menu, the first step of the fade, the number of steps that end with volume
below 0, and the last step's volume factor.
"""


def main():
    scroll, volume, step, fade, negative = 800.0, 1.0, 0, None, 0
    while True:
        step += 1
        scroll -= 0.5
        leaving = scroll + 1344 < 0
        if leaving:
            volume = 1.0
        if scroll < 192 - 1344:
            volume -= 0.003
            fade = fade or step
        if volume < 0:
            negative += 1
        if leaving:
            break
    print(step, fade, negative, '%.12f' % volume)


if __name__ == '__main__':
    main()
