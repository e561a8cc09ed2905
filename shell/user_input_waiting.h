// Whether a key or a button press of the user's waits for the program in
// the toolkit's queues, looked at without taking it: while the program
// works on without handling its events, it stops for the user's input
// only, not for a repaint or a timer.
#pragma once

bool User_Input_Waiting();
