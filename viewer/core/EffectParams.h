#pragma once
// The parameters of the next image operation: six slots written on the interface thread
// before a start and only read by the worker. The levels commands hand a table over in the
// first slot instead of a number.

struct LevelsTable;

struct EffectParamBlock {
    float p[6] = {};
    LevelsTable* table = nullptr;   // levels commands only
};

// The process-wide record.
extern EffectParamBlock EffectParams;

// A parameter, or a value worked out from typed ones, as an int: beyond int's range it
// saturates and not-a-number counts as 0, where a plain conversion would be undefined.
int SaturatedInt(double value);
