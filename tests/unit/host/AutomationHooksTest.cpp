/*
 * Exercises a shared registry of named commands and dump writers through its single instance. Both
 * tests work on that same object, so each calls Clear before registering anything and again at the
 * end. The leading Clear matters even so, because a failed ASSERT leaves a test before its last
 * line. Commands are judged by the result they return, writers by the members they leave in a JSON
 * document.
 */
#include "hosts/common/AutomationHooks.h"

#include <gtest/gtest.h>

namespace
{
class NullDriver : public AutomationDriver
{
public:
    void Touch(int, eAutomationTouch, Vec2) override {}
    void RunFrames(int) override {}
};
} // namespace

TEST(AutomationHooks, CommandsRegisterReplaceAndRemove)
{
    AutomationHooks& hooks = AutomationHooks::GetInstance();
    hooks.Clear();
    NullDriver driver;
    // An unknown name still gives a result, with status 2, so the 3 expected further down can only
    // come from a handler.
    EXPECT_EQ(hooks.RunCommand("place", driver, {}).nExitStatus, 2);

    hooks.AddCommand("place",
                     [](AutomationDriver&, const std::vector<std::string>&) { return AutomationResult::Ok(); });
    hooks.AddCommand("place", [](AutomationDriver&, const std::vector<std::string>& v)
                     { return AutomationResult::Fail(3, "second " + std::to_string(v.size())); });
    EXPECT_TRUE(hooks.HasCommand("place"));
    const AutomationResult result = hooks.RunCommand("place", driver, {"a", "b"});
    EXPECT_EQ(result.nExitStatus, 3);
    EXPECT_EQ(result.strMessage, "second 2");
    EXPECT_EQ(hooks.GetCommandNames(), std::vector<std::string>{"place"});

    hooks.RemoveCommand("place");
    EXPECT_FALSE(hooks.HasCommand("place"));
    hooks.Clear();
}

TEST(AutomationHooks, DumpWritersRunInRegistrationOrderAndReplaceByName)
{
    AutomationHooks& hooks = AutomationHooks::GetInstance();
    hooks.Clear();
    auto writer = [](const char* szKey, int nValue)
    {
        return [=](rapidjson::Value& root, rapidjson::Document::AllocatorType& alloc)
        {
            // Whichever writer runs first creates the array, so its elements record the order of
            // the calls.
            if (root.HasMember("order"))
                root["order"].PushBack(nValue, alloc);
            else
            {
                rapidjson::Value arr(rapidjson::kArrayType);
                arr.PushBack(nValue, alloc);
                root.AddMember("order", arr, alloc);
            }
            // StringRef keeps the pointer without copying, so szKey must outlive the document; the
            // string literals passed here do.
            root.AddMember(rapidjson::StringRef(szKey), nValue, alloc);
        };
    };
    hooks.AddDumpWriter("model", writer("score", 1));
    hooks.AddDumpWriter("ui", writer("dialogs", 2));
    hooks.AddDumpWriter("model", writer("score", 3)); // replaces in place, keeps its turn
    rapidjson::Document doc;
    doc.SetObject();
    hooks.WriteDump(doc, doc.GetAllocator());
    ASSERT_TRUE(doc.HasMember("order"));
    // Two entries, not three: the replaced writer's 1 must be absent.
    ASSERT_EQ(doc["order"].Size(), 2u);
    EXPECT_EQ(doc["order"][0].GetInt(), 3);
    EXPECT_EQ(doc["order"][1].GetInt(), 2);

    hooks.RemoveDumpWriter("model");
    rapidjson::Document doc2;
    doc2.SetObject();
    hooks.WriteDump(doc2, doc2.GetAllocator());
    EXPECT_FALSE(doc2.HasMember("score"));
    EXPECT_TRUE(doc2.HasMember("dialogs"));
    hooks.Clear();
}
