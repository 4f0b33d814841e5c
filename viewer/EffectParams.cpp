/*
 * The single shared parameter block that effect commands fill and operations read.
 */
#include "viewer/EffectParams.h"

EffectParamBlock EffectParams;
