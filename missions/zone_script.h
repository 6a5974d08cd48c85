// ZoneScript: a trigger zone's script that acts once per body. OnBodyEnter runs when a body
// tagged BodyTag() (any body when the tag is empty) arrives with its first collider, OnBodyExit
// when its last collider has left. Events reach disabled scripts on active objects; a zone
// switched off takes in no arrivals.
#pragma once
#include "core/script.h"
#include "missions/body_zone.h"

namespace furrow {

class ZoneScript : public Script {
public:
    void OnTriggerEnter(Collider& other) final;
    void OnTriggerExit(Collider& other) final;

protected:
    virtual const char* BodyTag() const { return ""; }
    // `first` is the arriving body's first collider inside.
    virtual void OnBodyEnter(Collider& first) {}
    virtual void OnBodyExit(Collider& last) {}
    const BodyZone& Zone() const { return zone_; }

private:
    BodyZone zone_;
};

}  // namespace furrow
