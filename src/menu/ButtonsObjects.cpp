/*
 * Passes the two flags to the visitor by name, leaving out Obj.
 */
#include "menu/ButtonsObjects.h"

namespace bs {

void ButtonsObjects::Fields(FieldVisitor& v) {
    v.Field("IsActive", IsActive);
    v.Field("IsPressed", IsPressed);
}

}  // namespace bs
