/*
 * Plans slide-show transitions as lists of steps, where each step holds rectangle copies from the
 * picture to screen positions followed by a wait. PlanTransition picks a pattern by index and
 * drives a Plan, which clips every copy to the picture, offsets targets by (x, y) and collects
 * copies into the open step until Wait closes it. Every pattern except the drips ends with
 * FinalCopy, so the whole picture is shown even where the pattern left gaps. TransitionStepRegion
 * turns one finished step into a repaint region, and PaintTransitionSteps replays a range of steps
 * with a painter.
 */
#include "viewer/slideshow/SlideTransitions.h"

#include <QPainter>

#include <algorithm>

namespace {

// Builds a plan for a picture placed at (x, y); copies are given in picture coordinates and
// clipped to the picture, so a step never reads or writes outside it.
class Plan {
public:
    // The picture rectangle sits at the origin, so clipping works in picture coordinates; the
    // screen offset is added only to targets.
    Plan(int x, int y, int width, int height) : m_x(x), m_y(y), m_picture(0, 0, width, height) {}

    // An unscaled copy of a part of the picture to the same place.
    void Reveal(int left, int top, int width, int height) { Move(QRect(left, top, width, height), QPoint(left, top)); }
    // The part of the picture at `source` to `to` (picture coordinates), unscaled.
    void Move(QRect source, QPoint to)
    {
        // Example: a 100-wide picture, source (80,0,40,h) to (0,0) clips to (80,0,20,h), shift is
        // (-80,0), target (0,0,20,h), and from maps back to (80,0,20,h).
        const QRect clipped = source & m_picture;
        if (clipped.isEmpty())
            return;
        const QPoint shift = to - source.topLeft();
        // Clipped again after the shift so the target, and the source derived from it, both stay
        // inside the picture.
        const QRect target = clipped.translated(shift) & m_picture;
        const QRect from = target.translated(-shift);
        if (!target.isEmpty())
            Current().copies.push_back({from, target.translated(m_x, m_y)});
    }
    // The whole picture squeezed into `target` (picture coordinates).
    void Squeeze(QRect target)
    {
        // The source is always the whole picture, so a target narrower than the picture makes the
        // painter scale it.
        target &= m_picture;
        if (!target.isEmpty())
            Current().copies.push_back({m_picture, target.translated(m_x, m_y)});
    }
    // Ends the current step with a wait.
    void Wait(int ms)
    {
        Current().waitMs = ms;
        // The next copy or wait opens a new step; a Wait with no copies before it still creates a
        // step that only waits.
        m_open = false;
    }
    void FinalCopy()
    {
        Reveal(0, 0, m_picture.width(), m_picture.height());
        Wait(0);
    }
    // Leaves m_steps moved from, so it belongs at the end of planning.
    std::vector<TransitionStep> Take() { return std::move(m_steps); }

private:
    TransitionStep& Current()
    {
        // Steps open lazily, so a plan never ends with an empty step that has no wait set.
        if (!m_open) {
            m_steps.emplace_back();
            m_open = true;
        }
        return m_steps.back();
    }

    int m_x, m_y;
    QRect m_picture;
    std::vector<TransitionStep> m_steps;
    bool m_open = false;
};

void Lines(Plan& plan, bool vertical, int w, int h, int delay, int n)
{
    // At least 20 passes; with w=100 and n=1, pass i reveals columns i, i+20, …, i+80. Columns
    // past a whole multiple of stride, such as 100..104 of a 105-wide picture, come only from
    // FinalCopy.
    const int stride = std::max(n, 20);
    const int length = vertical ? w : h;
    for (int i = 0; i < stride; ++i) {
        for (int k = 0; k < length / stride; ++k) {
            const int at = i + k * stride;
            if (vertical)
                plan.Reveal(at, 0, 1, h);
            else
                plan.Reveal(0, at, w, 1);
        }
        plan.Wait(5 * delay);
    }
    plan.FinalCopy();
}

// Columns (or rows) of `n` pixels that grow from one edge by 0..9 pixels a pass.
void Drip(Plan& plan, TransitionKind kind, int w, int h, int delay, int n, std::minstd_rand& random)
{
    const bool columns = kind == TransitionDripDown || kind == TransitionDripUp;
    const int across = columns ? w : h;
    const int along = columns ? h : w;
    // One extra strip covers the remainder; with w=100 and n=10 strip 10 starts at 100, so the
    // loop below marks it finished at once.
    const int strips = across / n + 1;
    std::vector<int> reached(size_t(strips), 0);
    for (int s = 0; s < strips; ++s)
        if (s * n >= across)
            reached[size_t(s)] = along;
    for (;;) {
        bool unfinished = false;
        for (int s = 0; s < strips; ++s) {
            int& r = reached[size_t(s)];
            if (r >= along)
                continue;
            // A zero draw gives an empty rectangle that Move drops, so a strip may stand still for
            // a pass.
            const int grown = std::min(along, r + int(random() % 10));
            const int a = s * n;
            switch (kind) {
            case TransitionDripDown: plan.Reveal(a, r, n, grown - r); break;
            // Upward growth counts from the far edge: along=100, r=0, grown=7 reveals rows 93..99.
            case TransitionDripUp: plan.Reveal(a, along - grown, n, grown - r); break;
            case TransitionDripRight: plan.Reveal(r, a, grown - r, n); break;
            default: plan.Reveal(along - grown, a, grown - r, n); break;
            }
            r = grown;
            unfinished = unfinished || r < along;
        }
        // The last pass also waits; the loop ends only once every strip has reached along, and
        // there is no FinalCopy.
        plan.Wait(delay);
        if (!unfinished)
            break;
    }
}

void RandomBlocks(Plan& plan, int w, int h, int delay, int n, std::minstd_rand& random)
{
    // Blocks are drawn with replacement cols×rows times, so some repeat and some are missed until
    // FinalCopy; a wait follows every tenth block.
    const int b = std::max(n, 4);
    const int cols = w / b + 1;
    const int rows = h / b + 1;
    const long count = long(cols) * rows;
    for (long i = 0; i < count; ++i) {
        plan.Reveal(int(random() % unsigned(cols)) * b, int(random() % unsigned(rows)) * b, b, b);
        if (i % 10 == 9)
            plan.Wait(delay);
    }
    plan.FinalCopy();
}

// Rings of blocks from the outside in: top row rightwards, right column downwards, bottom
// row leftwards, left column upwards.
void Spiral(Plan& plan, int w, int h, int delay, int n)
{
    const int b = std::max(n, 40);
    const int c = w / b;
    const int r = h / b;
    // Blocks wholly outside the picture are skipped without a wait, so overshooting loop bounds
    // cost no time.
    auto block = [&](int left, int top) {
        if (QRect(left, top, b, b).intersects(QRect(0, 0, w, h))) {
            plan.Reveal(left, top, b, b);
            plan.Wait(delay);
        }
    };
    for (int i = 0; i < (r + 1) / 2; ++i) {
        for (int k = 0; k < c - i + 1; ++k)
            block((i + k) * b, i * b);
        for (int k = 0; k < r - i + 1; ++k)
            block(w - b * (i + 1), (i + k) * b);
        for (int k = 0; k < c - i + 2; ++k)
            block(b * (c - i - k), h - b * (i + 1));
        for (int k = 0; k < r - i + 2; ++k)
            block(i * b, b * (r - i - k));
    }
    plan.FinalCopy();
}

} // namespace

std::vector<TransitionStep> PlanTransition(int index, int x, int y, int w, int h, int delay, int n,
                                           std::minstd_rand& random)
{
    if (index < 0 || index >= kTransitionCount)
        index = TransitionVerticalLines;
    // Every loop below steps by n or divides by it, so a zero or negative n would divide by zero
    // or never end.
    n = std::max(n, 1);
    Plan plan(x, y, w, h);
    // An empty picture gets an empty plan, with no steps and no waits.
    if (w <= 0 || h <= 0)
        return {};
    const auto kind = TransitionKind(index);
    switch (kind) {
    case TransitionVerticalLines:
    case TransitionHorizontalLines:
        Lines(plan, kind == TransitionVerticalLines, w, h, delay, n);
        break;
    case TransitionWipeFromLeft:
        for (int sx = 0; sx < w; sx += n) {
            plan.Reveal(sx, 0, n, h);
            plan.Wait(delay);
        }
        plan.FinalCopy();
        break;
    case TransitionWipeFromRight:
        // Running to -n covers the leftmost partial strip: w=25, n=10 gives sx 15, 5, -5, and the
        // last reveal clips to (0,0,5,h).
        for (int sx = w - n; sx >= -n; sx -= n) {
            plan.Reveal(sx, 0, n, h);
            plan.Wait(delay);
        }
        plan.FinalCopy();
        break;
    case TransitionDripDown:
    case TransitionDripUp:
    case TransitionDripRight:
    case TransitionDripLeft:
        Drip(plan, kind, w, h, delay, n, random);
        break;
    case TransitionRandomBlocks:
        RandomBlocks(plan, w, h, delay, n, random);
        break;
    case TransitionSpiral:
        Spiral(plan, w, h, delay, n);
        break;
    case TransitionStretchFromLeft:
    case TransitionStretchFromRight:
        for (int i = 0; i <= w / n; ++i) {
            // Width grows by n and is capped at w: w=25, n=10 gives 10, 20, 25.
            const int tw = std::min((i + 1) * n, w);
            plan.Squeeze(QRect(kind == TransitionStretchFromLeft ? 0 : w - tw, 0, tw, h));
            plan.Wait(delay);
        }
        plan.FinalCopy();
        break;
    case TransitionStretchFromTop:
    case TransitionStretchFromBottom:
        for (int i = 0; i <= h / n; ++i) {
            const int th = std::min((i + 1) * n, h);
            plan.Squeeze(QRect(0, kind == TransitionStretchFromTop ? 0 : h - th, w, th));
            plan.Wait(delay);
        }
        plan.FinalCopy();
        break;
    case TransitionSlideFromLeft:
    case TransitionSlideFromRight:
        // The right-hand cw columns are drawn at the left edge, so the picture appears to slide
        // in; w=25, n=10 gives cw 10 and 20, and FinalCopy completes it.
        for (int i = 0; i < w / n; ++i) {
            const int cw = (i + 1) * n;
            if (kind == TransitionSlideFromLeft)
                plan.Move(QRect(w - cw, 0, cw, h), QPoint(0, 0));
            else
                plan.Move(QRect(0, 0, cw, h), QPoint(w - cw, 0));
            plan.Wait(delay);
        }
        plan.FinalCopy();
        break;
    case TransitionSlideFromTop:
    case TransitionSlideFromBottom:
        for (int i = 0; i < h / n; ++i) {
            const int ch = (i + 1) * n;
            if (kind == TransitionSlideFromTop)
                plan.Move(QRect(0, h - ch, w, ch), QPoint(0, 0));
            else
                plan.Move(QRect(0, 0, w, ch), QPoint(0, h - ch));
            plan.Wait(delay);
        }
        plan.FinalCopy();
        break;
    case TransitionSlideFromTopLeft:
    case TransitionSlideFromBottomLeft:
        // Width and height clamp separately, so a non-square picture finishes its shorter side
        // first and keeps growing along the longer one.
        for (int s = n; s < std::max(w, h); s += n) {
            const int sw = std::min(s, w);
            const int sh = std::min(s, h);
            if (kind == TransitionSlideFromTopLeft)
                plan.Move(QRect(w - sw, h - sh, sw, sh), QPoint(0, 0));
            else
                plan.Move(QRect(w - sw, 0, sw, sh), QPoint(0, h - sh));
            plan.Wait(delay);
        }
        plan.FinalCopy();
        break;
    // Cannot occur after the index check; it names every enumerator in the switch.
    case kTransitionCount:
        break;
    }
    return plan.Take();
}

QRegion TransitionStepRegion(const TransitionStep& step)
{
    constexpr size_t kMaxRects = 16;
    // Above 16 copies (line patterns reveal many one-pixel strips) the bounding box is returned;
    // the null starting rectangle adds nothing to the union.
    if (step.copies.size() > kMaxRects) {
        QRect box;
        for (const TransitionCopy& copy : step.copies)
            box |= copy.target;
        return box;
    }
    QRegion region;
    for (const TransitionCopy& copy : step.copies)
        region += copy.target;
    return region;
}

void PaintTransitionSteps(QPainter& painter, const QImage& picture, const std::vector<TransitionStep>& steps,
                          size_t from, size_t to)
{
    // Clamped to the plan's length; a from at or past to paints nothing.
    to = std::min(to, steps.size());
    for (size_t i = from; i < to; ++i)
        for (const TransitionCopy& copy : steps[i].copies)
            painter.drawImage(copy.target, picture, copy.source);
}
