/*
 * Builds the factory on the first call and returns that same pointer afterwards.
 */
#include "item_editor_factory.h"

#include <QItemEditorFactory>

QItemEditorFactory *item_editor_factory()
{
    static auto *const factory = new QItemEditorFactory;
    return factory;
}
