// The generic form: the column layout by transforms (golden section, top,
// floating items, a stack taller than the form), Tab order over its items,
// and the dirty flags raised down the tree.

#include "tests/ui/toolkit/widgets/FormsTestSupport.h"
#include "ui/toolkit/widgets/WMKGenericForm.h"
#include "ui/toolkit/core/WMKMetaComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace generic_form_window_test {

namespace
{

using forms_test_support::FormsTest;
using Items = std::vector<std::shared_ptr<juce::Component>>;

class GenericFormTest : public FormsTest
{
};

// What a test says about one form item. `{}` gives a zero-sized item that is not floating, which
// is enough for the Tab tests, where geometry plays no part.
struct Item
{
    juce::Rectangle<int> bounds;
    bool floating = false;
};

// Builds one widget for each spec, in the same order. The returned list shares ownership with the
// form, so a test can still inspect an item after the form has dropped it.
Items makeItems(std::vector<Item> const& specs)
{
    Items items;
    for (auto const& spec : specs)
    {
        auto widget = std::make_shared<juce::WMKComponent>();
        widget->setBounds(spec.bounds);
        // The property is set only on floating items, so the others carry no such property at all
        // rather than a false one. It has to be in place before the form lays out.
        if (spec.floating)
            widget->getProperties().set("floating", true);
        items.push_back(widget);
    }
    return items;
}

// The form moves its items by transforms and leaves their bounds alone, so the placement has to be
// read from the transform's translation. getPosition() would still give the position the item was
// made with.
juce::Point<float> offsetOf(juce::Component const& c)
{
    auto const t = c.getTransform();
    return { t.getTranslationX(), t.getTranslationY() };
}

} // namespace

TEST_F(GenericFormTest, StacksItemsCentredInTheirColumn)
{
    struct Case
    {
        char const* what;
        int width, height;
        bool golden;
        std::vector<Item> items;
        std::vector<juce::Point<float>> offsets;
    };
    // Column 300 (the widest right edge), stack S = (0+40) + (10+30) + (6+20) = 106.
    std::vector<Item> const three = { { { 0, 0, 280, 40 } }, { { 4, 10, 296, 30 } }, { { 0, 6, 166, 20 } } };
    // Each x offset is the left margin plus half of what the item leaves free in the column: for
    // the item 166 wide, (300 - 0 - 166) / 2 = 67, plus 50 gives 117. Each y offset is the top
    // margin plus y + height of the items before it, 40 + (10 + 30) = 80 for the third one. An
    // item's own y is not in its offset, because the transform is applied on top of the bounds and
    // so the y appears as a gap above the item.
    Case const cases[] = {
        // L = round((400-300)/2) = 50; T = round((300-106) x 0.38196602) = round(74.1) = 74.
        { "golden", 400, 300, true, three, { { 10 + 50, 0 + 74 }, { 0 + 50, 40 + 74 }, { 67 + 50, 80 + 74 } } },
        { "top", 400, 300, false, three, { { 60, 0 }, { 50, 40 }, { 117, 80 } } },
        // T = round((60-106) x 0.38196602) = round(-17.57) = -18: the stack moves up.
        { "taller than the form", 301, 60, true, three, { { 11, -18 }, { 1, 22 }, { 68, 62 } } },
        // An odd remainder rounds half away from zero: (300 - 1 - 2) x 0.5 = 148.5 -> 149.
        { "half", 300, 100, false, { { { 0, 0, 300, 10 } }, { { 1, 0, 2, 10 } } }, { { 0, 0 }, { 149, 10 } } },
        // The floating item sits at the offset of the next one, centred by its own width, and takes no room;
        // a wider floating item does not widen the column.
        { "floating", 200, 100, false,
          { { { 0, 0, 100, 20 } }, { { 10, -8, 500, 6 }, true }, { { 0, 5, 100, 20 } } },
          { { 50, 0 }, { -155, 20 }, { 50, 20 } } },
    };
    for (Case const& c : cases)
    {
        auto form = std::make_shared<juce::WMKGenericForm>();
        form->placeAtGoldenSection = c.golden;
        Items const items = makeItems(c.items);
        // The items go in while the form still has no size. The size change on the next line is
        // what makes JUCE call resized(), which does the layout being checked.
        form->setItems(items);
        form->setSize(c.width, c.height);
        ASSERT_EQ(form->getNumChildComponents(), static_cast<int>(items.size())) << c.what;
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            // Exact float comparison works here because the margins and the centring are rounded
            // to whole pixels.
            EXPECT_EQ(offsetOf(*items[i]), c.offsets[i]) << c.what << " item " << i;
            EXPECT_EQ(items[i]->getBounds(), c.items[i].bounds) << c.what << " bounds untouched";
        }
        // Laying out again replaces the transforms instead of adding to them.
        form->resized();
        EXPECT_EQ(offsetOf(*items[0]), c.offsets[0]) << c.what << " again";
    }
}

TEST_F(GenericFormTest, FormWithoutChildrenOrAreaDoesNothing)
{
    // With no children there is no widest edge and no stack to measure. The second resized()
    // repeats the layout directly, without a size change.
    juce::WMKGenericForm empty;
    empty.setSize(300, 200);
    empty.resized();
    EXPECT_EQ(empty.getNumChildComponents(), 0);

    auto form = std::make_shared<juce::WMKGenericForm>();
    Items const items = makeItems({ { { 0, 0, 10, 10 } } });
    // A translation that the layout would not produce serves as a marker: if the form placed its
    // items despite having zero width, the (3, 4) would be overwritten.
    items[0]->setTransform(juce::AffineTransform::translation(3.0f, 4.0f));
    form->setItems(items);
    form->setSize(0, 100);
    EXPECT_EQ(offsetOf(*items[0]), juce::Point<float>(3.0f, 4.0f));
}

TEST_F(GenericFormTest, SetItemsReplacesTheChildrenAndMarksTheTreeDirty)
{
    auto form = std::make_shared<juce::WMKGenericForm>();
    auto inner = std::make_shared<juce::WMKMetaComponent>();
    auto leaf = std::make_shared<juce::WMKComponent>();
    // The widget list `children` and JUCE's own child list are separate, so the leaf is entered in
    // both by hand, as setItems() does for the form's own widgets.
    inner->children.push_back(leaf);
    inner->addAndMakeVisible(leaf.get());
    auto plain = std::make_shared<juce::Component>();
    // The flags are cleared first, so that finding them set afterwards can only be the work of
    // setItems(). The casts give the three pointers one common type, which the braced list needs
    // in order to be looped over.
    for (juce::WMKSkiaComponent* c : { static_cast<juce::WMKSkiaComponent*>(form.get()),
                                       static_cast<juce::WMKSkiaComponent*>(inner.get()),
                                       static_cast<juce::WMKSkiaComponent*>(leaf.get()) })
        c->scaffold->dirty.store(false);

    form->setItems({ inner, plain });
    EXPECT_TRUE(form->scaffold->dirty.load());
    EXPECT_TRUE(inner->scaffold->dirty.load());
    EXPECT_TRUE(leaf->scaffold->dirty.load()) << "down the tree";
    // `plain` is an ordinary JUCE component with no animation step, so it is shown as a child but
    // kept out of `children`. That is why this list has one entry while the form has two child
    // components.
    ASSERT_EQ(form->children.size(), 1u) << "only widgets join the animation list";
    EXPECT_EQ(form->children[0], inner);
    EXPECT_EQ(form->getNumChildComponents(), 2);
    EXPECT_TRUE(plain->isVisible());

    Items const next = makeItems({ { { 0, 0, 10, 10 } } });
    form->setItems(next);
    EXPECT_EQ(form->getNumChildComponents(), 1);
    // The test still holds `inner` and `plain`, so they can be asked for their parent after the
    // form has let go of them.
    EXPECT_EQ(inner->getParentComponent(), nullptr);
    EXPECT_EQ(plain->getParentComponent(), nullptr);
    ASSERT_EQ(form->children.size(), 1u) << "the earlier widgets left the list";
    EXPECT_EQ(form->children[0], next[0]);
    EXPECT_EQ(form->items, next);
}

TEST_F(GenericFormTest, TabWalksFocusableEnabledItemsAndWraps)
{
    // Items 0, 2, 3 and 5 take focus; 1 wants none; 4 is disabled.
    auto form = std::make_shared<juce::WMKGenericForm>();
    // All six have the same empty bounds, so position cannot decide the order expected below; only
    // their place in the list can.
    Items const items = makeItems({ {}, {}, {}, {}, {}, {} });
    // Item 4 asks for focus here and is then disabled, so that it is passed over for being
    // disabled and not for lack of interest, which is the case item 1 covers.
    for (int i : { 0, 2, 3, 4, 5 })
        items[static_cast<std::size_t>(i)]->setWantsKeyboardFocus(true);
    items[4]->setEnabled(false);
    form->setItems(items);
    auto const traverser = form->createKeyboardFocusTraverser();
    // Never added to the form, so it has no index among the items. A search from it behaves like
    // one from null: forward gives the first item that can take focus, backward the last.
    juce::Component outsider;

    struct Case
    {
        juce::Component* from;
        juce::Component* next;
        juce::Component* previous;
    };
    // From item 3 forward, item 4 is disabled, so 5 is next; from 5 the search wraps round to 0.
    // Item 1 cannot take focus itself but still has a place in the order, so its neighbours are 2
    // and 0.
    Case const cases[] = {
        { items[0].get(), items[2].get(), items[5].get() },
        { items[2].get(), items[3].get(), items[0].get() },
        { items[3].get(), items[5].get(), items[2].get() },
        { items[5].get(), items[0].get(), items[3].get() },
        { items[1].get(), items[2].get(), items[0].get() },
        { &outsider, items[0].get(), items[5].get() },
        { nullptr, items[0].get(), items[5].get() },
    };
    for (Case const& c : cases)
    {
        EXPECT_EQ(traverser->getNextComponent(c.from), c.next);
        EXPECT_EQ(traverser->getPreviousComponent(c.from), c.previous);
    }
    // The form offers no item as the default, even though four of them could take focus.
    EXPECT_EQ(traverser->getDefaultComponent(form.get()), nullptr);
}

TEST_F(GenericFormTest, SearchesEndAfterOnePassWhenNoItemTakesFocus)
{
    // No items at all, a single item whose search comes straight back to itself, and four items of
    // which one wants focus but is disabled. A wrapping search without a stop after one round
    // would never return in these cases.
    for (std::size_t count : { 0u, 1u, 4u })
    {
        auto form = std::make_shared<juce::WMKGenericForm>();
        Items const items = makeItems(std::vector<Item>(count));
        if (count > 1)
        {
            items[1]->setWantsKeyboardFocus(true);
            items[1]->setEnabled(false);
        }
        form->setItems(items);
        auto const traverser = form->createKeyboardFocusTraverser();
        juce::Component* const from = count > 0 ? items[0].get() : nullptr;
        EXPECT_EQ(traverser->getNextComponent(from), nullptr) << count;
        EXPECT_EQ(traverser->getPreviousComponent(from), nullptr) << count;
    }

    // Items that want focus under a disabled form are disabled too.
    auto form = std::make_shared<juce::WMKGenericForm>();
    Items const items = makeItems({ {}, {} });
    for (auto const& item : items)
        item->setWantsKeyboardFocus(true);
    form->setItems(items);
    // The items' own flags stay enabled; JUCE's isEnabled() also takes the parents into account.
    // The traverser therefore has to ask isEnabled() for the result to be null.
    form->setEnabled(false);
    auto const traverser = form->createKeyboardFocusTraverser();
    EXPECT_EQ(traverser->getNextComponent(items[0].get()), nullptr);
    EXPECT_EQ(traverser->getPreviousComponent(items[0].get()), nullptr);
}

} // namespace generic_form_window_test
