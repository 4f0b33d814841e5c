#pragma once
// The slide show's twenty transitions as plans: each is a list of steps, and each step copies
// parts of the picture (stretched where the two rectangles differ in size) to the screen and
// then waits. The window plays a plan one step per timer tick, so stopping the show stops a
// transition between two steps; tests paint any number of steps into a picture.

#include <QImage>
#include <QRect>
#include <QRegion>

#include <random>
#include <vector>

class QPainter;

struct TransitionCopy {
    QRect source;  // in the picture
    QRect target;  // on the screen
};

struct TransitionStep {
    std::vector<TransitionCopy> copies;
    int waitMs = 0;  // after the copies
};

enum TransitionKind : int {
    TransitionVerticalLines = 0,
    TransitionHorizontalLines,
    TransitionWipeFromLeft,
    TransitionWipeFromRight,
    TransitionDripDown,
    TransitionDripUp,
    TransitionDripRight,
    TransitionDripLeft,
    TransitionRandomBlocks,
    TransitionSpiral,
    TransitionStretchFromLeft,
    TransitionStretchFromRight,
    TransitionStretchFromTop,
    TransitionStretchFromBottom,
    TransitionSlideFromLeft,
    TransitionSlideFromRight,
    TransitionSlideFromTop,
    TransitionSlideFromBottom,
    TransitionSlideFromTopLeft,
    TransitionSlideFromBottomLeft,
    kTransitionCount
};

// The steps that bring a width × height picture to (x, y): `delay` is the base wait of a step
// in milliseconds, `n` the strip and block size. An index outside 0..19 plans transition 0.
// The random kinds (drips and blocks) draw from `random`.
std::vector<TransitionStep> PlanTransition(int index, int x, int y, int width, int height, int delay, int n,
                                           std::minstd_rand& random);

// What a window repaints after a step: the rectangles it copied, or their bounding box when
// there are so many thin ones that repainting each costs more than the box.
QRegion TransitionStepRegion(const TransitionStep& step);

// Paints steps [from, to) of a plan.
void PaintTransitionSteps(QPainter& painter, const QImage& picture, const std::vector<TransitionStep>& steps,
                          size_t from, size_t to);
