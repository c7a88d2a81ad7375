// The edit list without a window: adding, folding gains, undo and redo, what
// counts as unwritten, the deleted spans the preview skips, the level steps
// written; and the player's plan in samples that plays over the skips.
#include "edit_list.h"

#include <QtTest>

#include "level_rules.h"
#include "preview_plan.h"

using namespace splicora;
using namespace splicora::window;

class EditListTest : public QObject {
    Q_OBJECT

  private slots:
    void addUndoRedo() {
        EditList list;
        QVERIFY(!list.canUndo() && !list.canRedo() && !list.unwritten());
        list.add({EditKind::Delete, 20, 10});  // ends swapped
        list.add({EditKind::FadeIn, 1, 5});
        QCOMPARE(list.edits().size(), size_t(2));
        QCOMPARE(list.edits()[0], (Edit{EditKind::Delete, 10, 20}));
        QVERIFY(list.undo());
        QCOMPARE(list.edits().size(), size_t(1));
        QVERIFY(list.redo());
        QCOMPARE(list.edits().size(), size_t(2));
        QVERIFY(!list.redo());
        // A new edit after an undo drops what could be redone.
        QVERIFY(list.undo());
        list.add({EditKind::FadeOut, 30, 40});
        QVERIFY(!list.canRedo());
        QCOMPARE(list.edits().back().kind, EditKind::FadeOut);
        QVERIFY(list.undo() && list.undo() && !list.undo());
        QVERIFY(list.empty());
    }

    // "Up" twice on one range is one gain of two steps, undone a step at a
    // time; a gain on another range is an edit of its own.
    void gainsOnOneRangeFold() {
        EditList list;
        list.add({EditKind::Gain, 5, 9, 1});
        list.add({EditKind::Gain, 5, 9, 1});
        QCOMPARE(list.edits().size(), size_t(1));
        QCOMPARE(list.edits()[0].steps, 2);
        list.add({EditKind::Gain, 5, 10, -1});
        QCOMPARE(list.edits().size(), size_t(2));
        list.undo();
        list.undo();
        QCOMPARE(list.edits()[0].steps, 1);
    }

    void unwrittenFollowsTheWrittenState() {
        EditList list;
        list.add({EditKind::Delete, 1, 2});
        QVERIFY(list.unwritten());
        list.markWritten();
        QVERIFY(!list.unwritten());
        list.undo();
        QVERIFY(list.unwritten());
        list.redo();
        QVERIFY(!list.unwritten());
        // The written state dropped by a new edit after an undo.
        list.undo();
        list.add({EditKind::Delete, 1, 2});
        QVERIFY(list.unwritten());
        list.clear();
        QVERIFY(!list.unwritten() && list.empty());
    }

    void deletedSpansJoinAndSort() {
        EditList list;
        list.add({EditKind::Delete, 50, 60});
        list.add({EditKind::Gain, 1, 100, 1});
        list.add({EditKind::Delete, 10, 20});
        list.add({EditKind::Delete, 21, 25});  // touches 10-20
        list.add({EditKind::Delete, 55, 70});  // overlaps 50-60
        QCOMPARE(list.deletedSpans(), (std::vector<FrameSpan>{{10, 25}, {50, 70}}));
        QVERIFY(list.hasDeletions());
        QCOMPARE(list.levelHull(), std::optional<FrameSpan>(FrameSpan{1, 100}));
    }

    // Gains add up; a fade counts its own granules from its first audio
    // frame, as the command line's fade over the same frames.
    void levelStepsOfGainsAndFades() {
        EditList list;
        list.add({EditKind::Gain, 1, 10, 2});
        list.add({EditKind::FadeOut, 6, 10});
        list.add({EditKind::Gain, 8, 12, -1});
        QCOMPARE(list.levelSteps(3, 0, 2, 2), std::optional<int>(2));
        QCOMPARE(list.levelSteps(11, 1, 2, 2), std::optional<int>(-1));
        QCOMPARE(list.levelSteps(13, 0, 2, 2), std::optional<int>(0));
        const int64_t count = 5 * 2;
        for (int64_t frame = 6; frame <= 10; ++frame) {
            for (int g = 0; g < 2; ++g) {
                const int64_t j = (frame - 6) * 2 + g;
                const std::optional<int> fade =
                    level::fadeSteps(j, count, level::FadeDirection::Out);
                const int gains = 2 + (frame >= 8 ? -1 : 0);
                const std::optional<int> want =
                    fade ? std::optional<int>(*fade + gains) : std::nullopt;
                QCOMPARE(list.levelSteps(frame, g, 2, 2), want);
            }
        }
        // The header frame holds no granules: a fade from frame 1 starts at 2.
        EditList in;
        in.add({EditKind::FadeIn, 1, 4});
        QCOMPARE(in.levelSteps(2, 0, 1, 2), level::fadeSteps(0, 3, level::FadeDirection::In));
    }

    // The output runs over the skips: after `played` samples from `from`.
    void samplePlanWalksOverSkips() {
        player::PreviewPlan plan;
        plan.skips = {{1.0, 2.0}, {2.0, 2.5}, {4.0, 5.0}};  // 1-2.5 s joined
        const player::SamplePlan s(plan, 1000);
        QCOMPARE(s.skipForward(999), int64_t(999));
        QCOMPARE(s.skipForward(1000), int64_t(2500));
        QCOMPARE(s.nextSkipStart(0, 10000), int64_t(1000));
        QCOMPARE(s.nextSkipStart(2500, 3000), int64_t(3000));
        QCOMPARE(s.mediaAfter(0, 999), int64_t(999));
        QCOMPARE(s.mediaAfter(0, 1000), int64_t(2500));
        QCOMPARE(s.mediaAfter(0, 2600), int64_t(5100));
        QCOMPARE(s.mediaAfter(1500, 10), int64_t(2510));
        QCOMPARE(s.mediaAfter(6000, 10), int64_t(6010));
    }

    void planLevels() {
        player::PreviewPlan plan;
        plan.levels = {{0.0, 1.0, 6.0, player::PreviewPlan::Shape::Flat},
                       {0.5, 1.5, 0.0, player::PreviewPlan::Shape::FadeOut}};
        QCOMPARE(plan.factorAt(0.25), std::pow(10.0, 6.0 / 20));
        QCOMPARE(plan.factorAt(1.0), 0.25);  // halfway down the fade: (1 - 0.5)^2
        QCOMPARE(plan.factorAt(2.0), 1.0);
    }
};

QTEST_APPLESS_MAIN(EditListTest)
#include "edit_list_test.moc"
