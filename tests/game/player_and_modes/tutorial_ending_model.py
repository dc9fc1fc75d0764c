#!/usr/bin/env python3
"""The tutorial's fade-in and the ending's timeline, worked out step by step on their own.

  tutorial_ending_model.py
      Prints, one line each, "name v1 v2 ...":
        tutorial.alpha   the message's opacity after each of its first 100 Steps from 0;
        ending.fireworks the steps (counted from the ending's creation, its first step 1) with a firework;
        ending.text_alpha the opacity of "Congratulations!" after the Step of steps 673 and 773;
        ending.gain      the steps from 120 on whose Step sets the music's gain to the volume setting
                         times the fade (step 120 first), then the first step that stops the boss tracks.
Alarms count down once a step before the Step: alarm[2] = 120 starts the show in step 120, alarm[1] = 674
starts the text's fade-out, alarm[0] = 774 destroys the ending before its Step of that step. Reals compare
with the game's tolerance of 1e-10.
"""
EPS = 1e-10


def less(a, b):
    return b - a > EPS


def tutorial_alpha(steps):
    alpha, out = 0.0, []
    for _ in range(steps):
        alpha = alpha + (1 - alpha) * 0.03125 if less(alpha, 0.95) else 1.0
        out.append(alpha)
    return out


def ending():
    start, timer, limit, text, fade_out, volume = 0, 0, 60, 0.0, 0, 1.0
    alarms = {2: 120, 1: 674, 0: 774}
    fireworks, alpha_at, gains, first_stop = [], {}, [], None
    for step in range(1, 775):
        for n in (0, 1, 2):  # the alarm pass, alarm 0 first
            if alarms.get(n, 0) > 0:
                alarms[n] -= 1
                if alarms[n] == 0:
                    if n == 0:
                        return fireworks, alpha_at, gains, first_stop
                    if n == 1:
                        fade_out = 1
                    if n == 2:
                        start = 1
        if start != 1:
            continue
        text += (1 - text) * 0.015625
        if less(timer, limit):
            timer += 1
        else:
            fireworks.append(step)
            timer = 0
            limit -= 3
        if fade_out == 1:
            text -= text * 0.0625
        if less(volume, 0.05):
            if first_stop is None:
                first_stop = step
        else:
            volume -= volume * 0.0625
            gains.append(step)
        if step in (673, 773):
            alpha_at[step] = text
    return fireworks, alpha_at, gains, first_stop


def main():
    fireworks, alpha_at, gains, first_stop = ending()
    print(' '.join(['tutorial.alpha'] + [repr(a) for a in tutorial_alpha(100)]))
    print(' '.join(['ending.fireworks'] + [str(s) for s in fireworks]))
    print('ending.text_alpha %r %r' % (alpha_at[673], alpha_at[773]))
    print(' '.join(['ending.gain'] + [str(s) for s in gains] + [str(first_stop)]))


if __name__ == '__main__':
    main()
