#pragma once
// The event interpreter and the verb entries. RunEvent runs event WorldState.EventNumber in
// the context of WorldState.CurrentItemNumber and SubjectId and leaves its text in
// WorldState.ResultText; callers copy that to MessageText.
void RunEvent();
// Loads the verb events of the item SubjectId names and enables the matching verb buttons.
void LoadItemEvents();
// The collide entry: runs the collide event of the item SubjectId names.
void CollideWith();
