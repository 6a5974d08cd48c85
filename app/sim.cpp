/*
 * Plays a script of player and test commands against a headless game and reports on a stream.
 * RunSim turns the arguments into SimOptions, supplies a temporary prefs store if none was named,
 * and hands both to a Sim. Sim::Run builds the game, then reads the script line by line; Execute
 * carries out one line, stepping frames of fixed length where the command asks for time to pass. A
 * failed command throws SimError, which Run turns into a numbered message and exit code 2. Clicks,
 * drive input, autopilot switches and pref changes are also noted with the game's replay recorder.
 */
#include "app/sim.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "app/command_line.h"
#include "app/frame_output.h"
#include "app/game.h"
#include "app/process_signals.h"
#include "app/sim_script.h"
#include "core/log.h"
#include "core/reflection.h"
#include "core/scene_object.h"
#include "core/screen.h"
#include "core/ui.h"
#include "packages/vehicle/autopilot.h"
#include "packages/vehicle/input_manager.h"
#include "packages/vehicle/vehicle_types.h"

namespace furrow {
namespace {

// A run without options uses these defaults. An empty renderDir selects null output, an empty
// record writes no extra replay, and an empty prefs is replaced by a temporary path before Sim is
// built. An empty script means standard input.
struct SimOptions {
    std::string scene = "Splash";
    std::string prefs;
    std::string ads = "ready";
    std::string date;
    int fps = 60;
    int width = 1080, height = 2340;
    std::string renderDir;
    std::string record;  // the last level drive's replay goes here too
    bool dev = false;
    std::string script;
};

// Abandons the current script line from any depth of helper. Run catches it and adds the line
// number, so the text here should not carry one.
struct SimError {
    std::string why;
};

// Bare words come back unchanged; quoted ones have their JSON escapes resolved. A malformed quoted
// word ends the script through SimError.
std::string Text(const std::string& word) {
    std::string out, error;
    if (!DecodeSimText(word, out, error)) throw SimError{error};
    return out;
}

// Lets reflected fields and operations turn a path in a script value into an object. The path is
// looked up in whichever scene is active at the moment of the call.
class SimContext : public LoadContext {
public:
    explicit SimContext(Engine& e) : engine_(e) {}
    SceneObject* ResolvePath(const std::string& path) const override {
        return engine_.ActiveScene().FindPath(path);
    }

private:
    Engine& engine_;
};

// Holds the state of one run. The game, engine, recorder and output pointers are set only while
// Run has its Game on the stack, and the helpers use them unchecked, so they must be called from
// within that stretch.
class Sim {
public:
    Sim(SimOptions o, std::ostream& out) : opt_(std::move(o)), out_(out) {}

    // Returns 0 when the script ends, the game quits or a stop signal arrives, and 2 when output
    // setup, the scene start or a command fails. The process-wide hooks are installed before the
    // game is built and undone after it is destroyed.
    int Run(std::istream& script, std::ostream& err) {
        GameConfig config;
        config.prefsPath = opt_.prefs;
        ParseAdsMode(opt_.ads, config.ads);
        config.screenWidth = opt_.width;
        config.screenHeight = opt_.height;
        config.developerMode = opt_.dev;
        config.replaysFolder = ReplaysFolderOf(opt_.prefs);
        Application::SetLocalDate(opt_.date);
        // The address is kept in a list and no browser is started, as a headless run has nobody to
        // look at one.
        Application::SetUrlOpener([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
        // The sink captures this and out_, so it has to be removed before Run returns.
        int sink = Log::AddSink(
            [this](LogLevel, std::string_view text) { out_ << "log: " << text << "\n"; });
        int code = 0;
        {
            // The enclosing block bounds the game's life: its destructor runs at the closing
            // brace, while the log sink is still in place, so messages from shutdown are printed
            // too.
            Game game(config);
            game_ = &game;
            engine_ = &game.GetEngine();
            recorder_ = game.Recorder();
            if (!opt_.record.empty()) {
                // The handler already installed is copied and called first, so the usual treatment
                // of a finished drive still takes place. The file is truncated each time: after
                // two drives it holds the second.
                recorder_->onFinished = [this, keep = recorder_->onFinished](Replay& replay) {
                    keep(replay);
                    const std::vector<uint8_t> bytes = WriteReplay(replay);
                    std::ofstream file(opt_.record, std::ios::binary | std::ios::trunc);
                    file.write(reinterpret_cast<const char*>(bytes.data()),
                               static_cast<std::streamsize>(bytes.size()));
                    // Flushing brings out errors that buffering would hide, such as a full disk. A
                    // file that could not be opened ends up here as well. The failure is logged
                    // and the exit code stays as it was.
                    if (!file.flush()) Log::Error("Could not write the replay to " + opt_.record);
                };
            }
            // Declared after the game, so it is destroyed first, while the engine it is attached
            // to still exists.
            FrameOutput output;
            output_ = &output;
            if (opt_.renderDir.empty()) {
                output.UseNull(*engine_);
            } else if (!output.UseOffscreen(*engine_)) {
                err << "sim: --render: " << output.Error() << "\n";
                code = 2;
            }
            // Added before Start, so that scene activations during the start are printed as well.
            engine_->AddSceneActivatedHook(
                [this](const std::string& name) { out_ << "scene: " << name << "\n"; });
            std::string line;
            int number = 0;
            if (!game.Start(opt_.scene)) {
                err << "sim: cannot start scene \"" << opt_.scene << "\"\n";
                code = 2;
            }
            // If output setup or the scene start failed, code is already 2 and no line is read.
            while (code == 0 && std::getline(script, line)) {
                // Blank and comment lines count too, so the number in an error matches the one an
                // editor shows.
                ++number;
                try {
                    Execute(line);
                } catch (const SimError& e) {
                    // Pushes out what the script printed so far, so the error follows it when both
                    // streams go to the same terminal.
                    out_.flush();
                    err << "sim: line " << number << ": " << e.why << "\n";
                    code = 2;
                }
                // Checked after the line has run: a command that makes the game quit is the last
                // one executed, and the exit code stays 0.
                if (Stopping()) break;
            }
            // Cleared just before the objects go out of scope, so no member is left pointing at a
            // destroyed game.
            game_ = nullptr;
            engine_ = nullptr;
            recorder_ = nullptr;
            output_ = nullptr;
        }
        Log::RemoveSink(sink);
        Application::SetUrlOpener(nullptr);
        Application::SetLocalDate("");
        out_.flush();
        return code;
    }

private:
    // The game quit, or a signal asked the process to stop: no more frames.
    bool Stopping() const { return engine_->QuitRequested() || StopRequested(); }

    // A fixed step, about 0.0167 s at 60 fps, whatever the real speed of the machine. RunSim keeps
    // fps between 1 and 1000, so the division has no zero case.
    float FrameSeconds() const { return 1.0f / static_cast<float>(opt_.fps); }

    // The stop test comes before each frame, so a quit or a signal cuts a long wait short. Callers
    // are not told how many frames ran.
    void RunFrames(long n) {
        for (long i = 0; i < n && !Stopping(); ++i) game_->Frame(FrameSeconds());
    }

    // Accepts "tag=...", "name=..." or a path in the active scene. With mustExist a miss throws,
    // so the result needs no null check; without it the caller must expect null.
    SceneObject* FindObject(const std::string& spec, bool mustExist = true) {
        SceneObject* o = nullptr;
        if (spec.rfind("tag=", 0) == 0) {
            std::string tag = spec.substr(4);
            o = engine_->FindWithTag(tag);
            if (!o) {
                // Second attempt, comparing tags object by object. The callback cannot stop the
                // walk, so the test on o is what keeps the first match.
                engine_->ForEachObject([&](SceneObject& x) {
                    if (!o && x.CompareTag(tag)) o = &x;
                });
            }
        } else if (spec.rfind("name=", 0) == 0) {
            o = engine_->FindByName(spec.substr(5), false);
            // The retry with the other flag happens only after the first lookup failed, so a match
            // of the first kind wins.
            if (!o) o = engine_->FindByName(spec.substr(5), true);
        } else {
            o = engine_->ActiveScene().FindPath(spec);
        }
        if (!o && mustExist) throw SimError{"no object \"" + spec + "\""};
        return o;
    }

    // TARGET: "Type" or "OBJECT:Type".
    Component* FindTarget(const std::string& target) {
        // Splits at the last colon, so the object part may contain colons: "name=a:b:Slider" gives
        // the object "name=a:b" and the type "Slider".
        size_t colon = target.rfind(':');
        std::string typeName = colon == std::string::npos ? target : target.substr(colon + 1);
        const TypeInfo* type = Reflection::Find(typeName);
        // Reported apart from a missing instance, so a misspelt type is not mistaken for a
        // component that has yet to appear.
        if (!type) throw SimError{"unknown type \"" + typeName + "\""};
        if (colon != std::string::npos) {
            SceneObject* o = FindObject(target.substr(0, colon));
            Component* c = o->GetComponentByName(typeName);
            if (!c) throw SimError{"\"" + target.substr(0, colon) + "\" has no " + typeName};
            return c;
        }
        // With a bare type name, the first component on an active object wins. The first one found
        // at all is remembered as a fallback, so components on inactive objects can still be
        // reached.
        Component* active = nullptr;
        Component* any = nullptr;
        engine_->ForEachObject([&](SceneObject& o) {
            if (active) return;
            Component* c = o.GetComponentByName(typeName);
            if (!c) return;
            if (!any) any = c;
            if (o.IsActiveInHierarchy()) active = c;
        });
        if (!active && !any) throw SimError{"no live " + typeName};
        return active ? active : any;
    }

    // Never returns null: a missing object or component throws. The parameter what is the
    // component's name for the error text.
    template <class C>
    C* ControlOf(const std::string& spec, const char* what) {
        SceneObject* o = FindObject(spec);
        C* c = o->GetComponent<C>();
        if (!c) throw SimError{"\"" + spec + "\" has no " + what};
        return c;
    }

    // The counts include the command word itself, so "wait 2" has two words.
    void Need(const std::vector<std::string>& w, size_t minWords, size_t maxWords,
              const char* usage) {
        if (w.size() < minWords || w.size() > maxWords)
            throw SimError{std::string("usage: ") + usage};
    }

    // Splits at the last dot, so earlier dots stay in the target: "name=Wheel.L:Motor.speed" gives
    // "name=Wheel.L:Motor" and "speed". An empty half, as in ".speed" or "Motor.", is refused.
    std::pair<std::string, std::string> SplitMember(const std::string& text) {
        size_t dot = text.rfind('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
            throw SimError{"expected TARGET.name, got \"" + text + "\""};
        return {text.substr(0, dot), text.substr(dot + 1)};
    }

    // A missing key gives none. The stored variant is tried as an integer, then as a float; what
    // remains has to be a string, or std::get throws.
    std::string FormatPref(const std::string& key) {
        auto& all = engine_->Store().All();
        auto it = all.find(key);
        if (it == all.end()) return "none";
        if (auto* i = std::get_if<int32_t>(&it->second)) return std::to_string(*i);
        if (auto* f = std::get_if<float>(&it->second)) return FormatFloat(*f);
        return QuoteString(std::get<std::string>(it->second));
    }

    // Prints parents before children, indented two spaces per level. The inactive mark shows the
    // object's own switch, so a child that is hidden through its parent alone does not carry it.
    void PrintTree(SceneObject& o, int depth) {
        out_ << std::string(static_cast<size_t>(depth) * 2, ' ') << o.Name();
        std::string comps;
        for (auto& c : o.Components()) {
            // Retired components can still be in the list but no longer count as part of the
            // object.
            if (c->IsRetired()) continue;
            comps += (comps.empty() ? "" : ", ") + c->TypeName();
        }
        if (!comps.empty()) out_ << " [" << comps << "]";
        if (!o.IsActiveSelf()) out_ << " (inactive)";
        out_ << "\n";
        for (Transform* child : o.GetTransform().Children()) PrintTree(child->Object(), depth + 1);
    }

    // Carries out one line completely, frames included, before the next is read. A blank or
    // comment-only line yields no words and does nothing.
    void Execute(const std::string& line) {
        std::vector<std::string> w;
        std::string error;
        if (!SplitSimLine(line, w, error)) throw SimError{error};
        if (w.empty()) return;
        const std::string& cmd = w[0];
        Engine& e = *engine_;

        if (cmd == "wait") {
            Need(w, 2, 2, "wait SECONDS");
            float s;
            if (!ParseSimFloat(w[1], s) || s < 0)
                throw SimError{"expected seconds, got \"" + w[1] + "\""};
            // Rounded to whole frames: at 60 fps, "wait 0.5" runs 30 frames and "wait 0.001" runs
            // none.
            RunFrames(std::lround(s * static_cast<float>(opt_.fps)));
        } else if (cmd == "frames") {
            Need(w, 2, 2, "frames N");
            int n;
            if (!ParseSimInt(w[1], n) || n < 0)
                throw SimError{"expected a frame count, got \"" + w[1] + "\""};
            RunFrames(n);
        } else if (cmd == "until") {
            Need(w, 3, 4, "until OBJECT active [SECONDS]");
            if (w[2] != "active") throw SimError{"usage: until OBJECT active [SECONDS]"};
            float limit = 30;
            if (w.size() == 4 && (!ParseSimFloat(w[3], limit) || limit < 0))
                throw SimError{"expected seconds, got \"" + w[3] + "\""};
            long maxFrames = std::lround(limit * static_cast<float>(opt_.fps));
            // The test precedes the frame, so an object that is already active costs no time. The
            // default 30 s at 60 fps allows 1800 frames, with a last look after the final one. A
            // stop signal ends the wait quietly; a game that quits first is an error.
            for (long i = 0;; ++i) {
                // Looked up afresh on each pass, because the object may be created, destroyed or
                // replaced by a scene change during the wait.
                SceneObject* o = FindObject(w[1], false);
                if ((o && o->IsActiveInHierarchy()) || StopRequested()) break;
                if (i >= maxFrames || e.QuitRequested())
                    throw SimError{"\"" + w[1] + "\" did not become active within " +
                                   FormatFloat(limit) + " s"};
                game_->Frame(FrameSeconds());
            }
        } else if (cmd == "key" || cmd == "hold") {
            Need(w, cmd == "key" ? 2 : 3, cmd == "key" ? 2 : 3,
                 cmd == "key" ? "key NAME" : "hold NAME SECONDS");
            Key k = KeyFromName(w[1]);
            if (k == Key::None) throw SimError{"unknown key \"" + w[1] + "\""};
            if (cmd == "key") {
                // Both events are queued without running a frame, so a later command such as
                // "frames 1" has to give the game time to react.
                e.InputData().QueueKey(k, true);
                e.InputData().QueueKey(k, false);
            } else {
                float s;
                if (!ParseSimFloat(w[2], s) || s < 0)
                    throw SimError{"expected seconds, got \"" + w[2] + "\""};
                e.InputData().QueueKey(k, true);
                // At least one frame runs between press and release, even for "hold NAME 0". The
                // release is queued afterwards and waits for the next frame.
                RunFrames(std::max(1L, std::lround(s * static_cast<float>(opt_.fps))));
                e.InputData().QueueKey(k, false);
            }
        } else if (cmd == "click") {
            Need(w, 2, 2, "click OBJECT");
            Button* button = ControlOf<Button>(w[1], "Button");
            // The path is taken before the click, because the button's handlers may move or
            // destroy it.
            recorder_->NoteClick(button->Object().Path());
            button->Click();
        } else if (cmd == "slide") {
            Need(w, 3, 3, "slide OBJECT VALUE");
            float v;
            if (!ParseSimFloat(w[2], v)) throw SimError{"expected a number, got \"" + w[2] + "\""};
            Slider* s = ControlOf<Slider>(w[1], "Slider");
            // A control that is not usable is left alone without an error, and the script goes on.
            // The same holds for toggle and choose.
            if (s->IsUsable()) s->SetValue(v);
        } else if (cmd == "toggle") {
            Need(w, 3, 3, "toggle OBJECT on|off");
            if (w[2] != "on" && w[2] != "off")
                throw SimError{"expected on or off, got \"" + w[2] + "\""};
            Toggle* t = ControlOf<Toggle>(w[1], "Toggle");
            if (t->IsUsable()) t->SetIsOn(w[2] == "on");
        } else if (cmd == "choose") {
            Need(w, 3, 3, "choose OBJECT INDEX");
            int i;
            if (!ParseSimInt(w[2], i)) throw SimError{"expected an index, got \"" + w[2] + "\""};
            Dropdown* d = ControlOf<Dropdown>(w[1], "Dropdown");
            if (d->IsUsable()) d->SetValue(i);
        } else if (cmd == "tap") {
            Need(w, 2, 2, "tap OBJECT");
            SceneObject* o = FindObject(w[1]);
            // Unlike click, a tap goes through touch input at the middle of the object's
            // rectangle. The position is worked out once, before any frame runs, since the first
            // touch may move or remove the object.
            Rect r = ui::ScreenRect(*o);
            if (r.width <= 0 || r.height <= 0)
                throw SimError{"\"" + w[1] + "\" has no place on screen"};
            Vec2 c = r.Center();
            e.InputData().QueueTouch(0, TouchPhase::Began, c);
            // A frame between the two phases lets the game see the press before the release; the
            // second frame delivers the release before the next line runs.
            game_->Frame(FrameSeconds());
            e.InputData().QueueTouch(0, TouchPhase::Ended, c);
            game_->Frame(FrameSeconds());
        } else if (cmd == "drive") {
            Need(w, 4, 5, "drive THROTTLE STEER BRAKE [HANDBRAKE]");
            // An omitted handbrake stays 0: "drive 1 -0.5 0" gives {1, -0.5, 0, 0}. Need allows
            // five words at most, so the index cannot pass 3.
            float v[4] = {0, 0, 0, 0};
            for (size_t i = 1; i < w.size(); ++i) {
                if (!ParseSimFloat(w[i], v[i - 1]) || v[i - 1] < -1 || v[i - 1] > 1)
                    throw SimError{"expected a number in [-1, 1], got \"" + w[i] + "\""};
            }
            recorder_->NoteDrive(v[0], v[1], v[2], v[3]);
            vehicle::InputManager::Instance().SetScriptedInput(v[0], v[1], v[2], v[3]);
        } else if (cmd == "autopilot") {
            Need(w, 2, 2, "autopilot on|off");
            if (w[1] != "on" && w[1] != "off")
                throw SimError{"expected on or off, got \"" + w[1] + "\""};
            if (!vehicle::Autopilot::SetForActiveLevel(w[1] == "on"))
                throw SimError{"this scene has no route to drive"};
            // Noted only after the switch was accepted, so a refused command leaves no trace in
            // the recording.
            recorder_->NoteAutopilot(w[1] == "on");
        } else if (cmd == "shot") {
            Need(w, 2, 2, "shot NAME");
            if (opt_.renderDir.empty()) throw SimError{"shot needs --render DIR"};
            // The name becomes a file in DIR and nothing else: no folders, no hidden files.
            const std::string& name = w[1];
            // "lap.1" passes and becomes lap.1.png, while "../lap" fails on its first character
            // and "a/b" on the slash.
            bool plain = !name.empty() && name[0] != '.' && name.size() <= 100 &&
                         std::all_of(name.begin(), name.end(), [](char ch) {
                             // The cast matters: isalnum is undefined for negative values, which a
                             // plain char can hold for non-ASCII bytes.
                             return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' ||
                                    ch == '-' || ch == '.';
                         });
            if (!plain)
                throw SimError{"a shot name is letters, digits, '_', '-' and '.', not \"" + name +
                               "\""};
            std::string path = opt_.renderDir + "/" + name + ".png";
            if (!output_->Screenshot(path)) throw SimError{"could not write " + path};
        } else if (cmd == "call") {
            Need(w, 2, 3, "call TARGET.Operation [ARG]");
            auto [target, opName] = SplitMember(w[1]);
            Component* c = FindTarget(target);
            const OpInfo* op = c->Type()->FindOp(opName);
            if (!op) throw SimError{c->TypeName() + " has no operation \"" + opName + "\""};
            OpArg arg;
            Json value = w.size() == 3 ? ParseSimValue(w[2]) : Json(nullptr);
            if (op->arg == ArgKind::None && w.size() == 3)
                throw SimError{opName + " takes no argument"};
            if (op->arg != ArgKind::None && w.size() != 3)
                throw SimError{opName + " takes " + ArgKindName(op->arg)};
            // A string operation gets the word as typed when it parsed as something else, so 42
            // arrives as the text "42" and none as the text "none".
            if (op->arg == ArgKind::String && !value.is_string()) value = w[2];
            std::string error = OpArgFromJson(op->arg, value, arg, SimContext(e));
            if (!error.empty()) throw SimError{opName + ": " + error};
            // Runs at once, outside any frame.
            op->invoke(*c, arg);
        } else if (cmd == "set") {
            Need(w, 3, 3, "set TARGET.field VALUE");
            auto [target, fieldName] = SplitMember(w[1]);
            Component* c = FindTarget(target);
            const FieldInfo* f = c->Type()->FindField(fieldName);
            if (!f) throw SimError{c->TypeName() + " has no field \"" + fieldName + "\""};
            Json value = ParseSimValue(w[2]);
            if (f->kind == FieldKind::String && !value.is_string()) value = w[2];
            // An empty result means the value was applied; otherwise it holds the reason.
            std::string error = f->apply(*c, value, SimContext(e));
            if (!error.empty()) throw SimError{fieldName + ": " + error};
        } else if (cmd == "place") {
            Need(w, 5, 6, "place OBJECT X Y Z [HEADING]");
            SceneObject* o = FindObject(w[1]);
            // When the heading is left out, a null pointer is passed instead of h, which keeps "no
            // heading given" distinct from a heading of 0.
            float x, y, z, h = 0;
            if (!ParseSimFloat(w[2], x) || !ParseSimFloat(w[3], y) || !ParseSimFloat(w[4], z) ||
                (w.size() == 6 && !ParseSimFloat(w[5], h)))
                throw SimError{"expected numbers for X Y Z [HEADING]"};
            // The body goes along, at rest.
            vehicle::Teleport(*o, {x, y, z}, w.size() == 6 ? &h : nullptr);
        } else if (cmd == "pref") {
            Need(w, 4, 4, "pref KEY int|float|string VALUE");
            // Decoded, so a quoted key may contain spaces or escapes.
            std::string key = Text(w[1]);
            if (w[2] == "int") {
                int v;
                if (!ParseSimInt(w[3], v))
                    throw SimError{"expected a 32-bit integer, got \"" + w[3] + "\""};
                e.Store().SetInt(key, v);
                // The recorder gets the same value in the same type as the store; the float and
                // string branches do likewise.
                recorder_->NotePref(key, v);
            } else if (w[2] == "float") {
                float v;
                if (!ParseSimFloat(w[3], v))
                    throw SimError{"expected a number, got \"" + w[3] + "\""};
                e.Store().SetFloat(key, v);
                recorder_->NotePref(key, v);
            } else if (w[2] == "string") {
                e.Store().SetString(key, Text(w[3]));
                recorder_->NotePref(key, Text(w[3]));
            } else {
                throw SimError{"expected int, float or string, got \"" + w[2] + "\""};
            }
        } else if (cmd == "ad") {
            Need(w, 2, 2, "ad close|watch|skip");
            auto& ads = ads::AdsMediation::Instance();
            if (ads.Showing() == ads::Overlay::None) throw SimError{"no ad on screen"};
            if (w[1] == "close") {
                // The player waits for the close button, then presses it.
                if (ads.Showing() == ads::Overlay::Interstitial) {
                    // The limit of 3600 frames, 60 s at 60 fps, keeps the script from waiting
                    // forever on a close button that does not come.
                    for (int i = 0; i < 60 * 60 && !ads.CanClose(); ++i)
                        game_->Frame(FrameSeconds());
                }
                ads.Close();
            } else if (w[1] == "watch") {
                if (ads.Showing() != ads::Overlay::Rewarded)
                    throw SimError{"the ad on screen is not a rewarded video"};
                ads.FinishWatched();
            } else if (w[1] == "skip") {
                ads.Skip();
            } else {
                throw SimError{"expected close, watch or skip, got \"" + w[1] + "\""};
            }
        } else if (cmd == "print") {
            Need(w, 2, 3,
                 "print pref KEY | prefs | TARGET.field | active OBJECT | scene | tree [OBJECT]");
            // The fixed words are matched first; anything else is read as TARGET.field and must
            // contain a dot.
            if (w[1] == "pref") {
                Need(w, 3, 3, "print pref KEY");
                out_ << "pref " << w[2] << " = " << FormatPref(Text(w[2])) << "\n";
            } else if (w[1] == "prefs") {
                std::string text = "{";
                bool first = true;
                for (auto& [k, v] : e.Store().All()) {
                    text += (first ? "" : ", ") + QuoteString(k) + ": " + FormatPref(k);
                    first = false;
                }
                out_ << text << "}\n";
            } else if (w[1] == "active") {
                Need(w, 3, 3, "print active OBJECT");
                // A missing object prints false instead of stopping the script, so this can check
                // that something is gone.
                SceneObject* o = FindObject(w[2], false);
                out_ << "active " << w[2] << " = "
                     << (o && o->IsActiveInHierarchy() ? "true" : "false") << "\n";
            } else if (w[1] == "scene") {
                out_ << "scene = " << e.ActiveSceneName() << "\n";
            } else if (w[1] == "tree") {
                if (w.size() == 3) {
                    PrintTree(*FindObject(w[2]), 0);
                } else {
                    auto roots = e.ActiveScene().Roots();
                    for (Transform* r : roots) PrintTree(r->Object(), 0);
                }
            } else {
                Need(w, 2, 2, "print TARGET.field");
                auto [target, fieldName] = SplitMember(w[1]);
                Component* c = FindTarget(target);
                const FieldInfo* f = c->Type()->FindField(fieldName);
                if (!f) throw SimError{c->TypeName() + " has no field \"" + fieldName + "\""};
                out_ << w[1] << " = " << f->format(*c) << "\n";
            }
        } else {
            throw SimError{"unknown command \"" + cmd + "\""};
        }
    }

    SimOptions opt_;
    std::ostream& out_;
    Game* game_ = nullptr;
    Engine* engine_ = nullptr;
    ReplayRecorder* recorder_ = nullptr;
    FrameOutput* output_ = nullptr;
    std::vector<std::string> opened_;
};

// A fresh store in a temporary folder, made only when a run has no --prefs, removed at exit.
// The folder's name carries the process id, so a run that was killed leaves a folder the next
// run can tell is stale (its process is gone) and remove.
constexpr const char* kTempPrefix = "furrow-sim-";

// Signal 0 delivers nothing and just tests whether the process exists; EPERM means it does but
// belongs to another user. The test for a positive pid is needed because kill treats 0 and
// negative numbers as process groups.
bool IsProcessAlive(long pid) {
    return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Removes furrow-sim-PID-* folders of processes that no longer run. Folders of the older
// furrow-sim-XXXXXX form carry no process id; they go once untouched for a day.
void RemoveStaleTempStores(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Advancing resets ec before the loop tests it, so one folder whose time cannot be read does
    // not end the sweep.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // is_directory follows links, so links are excluded separately and the folder one points
        // to is left alone.
        if (name.rfind(kTempPrefix, 0) != 0 || !it->is_directory(ec) || it->is_symlink(ec))
            continue;
        std::string rest = name.substr(std::string(kTempPrefix).size());
        size_t dash = rest.find('-');
        bool stale = false;
        if (dash == std::string::npos) {
            auto changed = fs::last_write_time(it->path(), ec);
            stale = !ec && fs::file_time_type::clock::now() - changed > std::chrono::hours(24);
        } else {
            int pid = 0;
            // For "4321-Ab12Cd" the pid is 4321. A part before the dash that is not a positive
            // number leaves the folder in place.
            stale = ParseSimInt(rest.substr(0, dash), pid) && pid > 0 && !IsProcessAlive(pid);
        }
        std::error_code removeError;
        if (stale) fs::remove_all(it->path(), removeError);
    }
}

// Owns the folder from constructor to destructor. An empty dir means it could not be made and
// error says why. Copying is deleted because a copy's destructor would remove the folder while the
// other still uses it.
struct TempStore {
    std::string dir;
    std::string error;
    TempStore() {
        std::error_code ec;
        std::filesystem::path root = std::filesystem::temp_directory_path(ec);
        if (ec) root = "/tmp";
        RemoveStaleTempStores(root);
        std::string pattern =
            (root / (kTempPrefix + std::to_string(getpid()) + "-XXXXXX")).string();
        // mkdtemp writes the chosen letters over the six X in place, so it needs a writable
        // string, and pattern then holds the real name.
        if (mkdtemp(pattern.data()))
            dir = pattern;
        else
            error = std::strerror(errno);
    }
    ~TempStore() {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;
};

}  // namespace

// Parses and checks all options before touching the disk, then prepares the folders, then runs.
// Problems found here return 2 without a game having been built.
int RunSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    SimOptions o;
    auto bad = [&](const std::string& why) {
        err << "sim: " << why << "\n";
        return 2;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Captures i by reference, so taking an option's value also moves the loop past it.
        auto value = [&](std::string& into) { return TakeValue(args, i, into); };
        std::string v;
        if (PrintInfoFlag(a, out)) {
            return 0;
        } else if (a == "--scene") {
            if (!value(o.scene)) return bad("--scene needs a scene name");
        } else if (a == "--prefs") {
            if (!value(o.prefs)) return bad("--prefs needs a file");
        } else if (a == "--ads") {
            if (!value(o.ads) || (o.ads != "ready" && o.ads != "none"))
                return bad("--ads takes ready or none");
        } else if (a == "--date") {
            if (!value(o.date) || !Application::IsValidDate(o.date))
                return bad("--date takes a date YYYYMMDD");
        } else if (a == "--fps") {
            if (!value(v) || !ParseSimInt(v, o.fps) || o.fps < 1 || o.fps > 1000)
                return bad("--fps takes a number of frames per second (1 to 1000)");
        } else if (a == "--screen") {
            int w = 0, h = 0;
            size_t x = 0;
            // x is set within the condition, and the later parts run only once it was found:
            // "1080x2340" splits at 4 into 1080 and 2340.
            if (!value(v) || (x = v.find('x')) == std::string::npos ||
                !ParseSimInt(v.substr(0, x), w) || !ParseSimInt(v.substr(x + 1), h) || w < 1 ||
                h < 1 || w > 16384 || h > 16384)
                return bad("--screen takes WIDTHxHEIGHT, e.g. 1080x2340");
            o.width = w;
            o.height = h;
        } else if (a == "--render") {
            if (!value(o.renderDir)) return bad("--render needs a folder");
        } else if (a == "--record") {
            if (!value(o.record)) return bad("--record needs a file");
        } else if (a == "--dev") {
            o.dev = true;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            // A lone "-" does not land here; it is kept as the script name and later selects
            // standard input.
            return bad("unknown option " + a);
        } else if (o.script.empty()) {
            o.script = a;
        } else {
            return bad("only one script can be run");
        }
    }
    if (!o.renderDir.empty()) {
        std::error_code ec;
        // A folder that already exists is not an error.
        std::filesystem::create_directories(o.renderDir, ec);
        if (ec) return bad("--render: cannot make " + o.renderDir + ": " + ec.message());
    }
    // Declared before sim and therefore destroyed after it, so the folder outlives the run that
    // keeps its store there.
    std::optional<TempStore> temp;
    if (o.prefs.empty()) {
        temp.emplace();
        if (temp->dir.empty())
            return bad("cannot make a temporary folder for the store: " + temp->error);
        o.prefs = temp->dir + "/prefs.sqlite";
    }
    Sim sim(o, out);
    if (o.script.empty() || o.script == "-") return sim.Run(std::cin, err);
    std::ifstream file(o.script);
    if (!file) return bad("cannot read " + o.script);
    return sim.Run(file, err);
}

}  // namespace furrow
