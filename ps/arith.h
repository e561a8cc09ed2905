// Arithmetic helpers the graphics code and the writers share with the
// core operators.
#pragma once

// Square root; 0 for a negative argument.
float PS_sqrt(float x);

// The angle of (x, y) in degrees, from -180 to 180.
float PS_atan2(float y, float x);
