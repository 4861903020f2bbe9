/* An object that asks for identifiers as a kernel's code does. Also the fuzzer's seed. */
/* clang-format off */

struct task { int pid; };
struct file__entry { struct task* owner; };
union value { int number; char letter; };
typedef struct task task_t;

/* The same name in two kinds must give two identifiers. */
int task(task_t* which, union value* value) { return which->pid + value->number; }
int close_file(struct file__entry* file) { return file->owner->pid; }
int main(void) { return 0; }

#define SLOT(kind, name, suffix) "__BTF_ID__" #kind "__" #name "__" #suffix ": .long 0\n"

__asm__(".pushsection .BTF_ids, \"a\"\n"
        "unrelated: .long 0x01020304\n"
        SLOT(struct, task, 1)
        SLOT(struct, file__entry, 2)
        SLOT(union, value, 3)
        SLOT(typedef, task_t, 4)
        SLOT(func, task, 5)
        SLOT(struct, task, 6)
        "__BTF_ID__set__hooks: .long 0\n"
        SLOT(func, main, 7)
        SLOT(func, task, 8)
        SLOT(struct, task, 9)
        SLOT(func, close_file, 10)
        ".size __BTF_ID__set__hooks, . - __BTF_ID__set__hooks\n"
        ".popsection\n");
