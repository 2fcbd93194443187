// SPDX-License-Identifier: MIT
// The console linked into a Rust program, unchanged: its plain symbols
// declared as a no_std kernel would declare them, every operation called
// and every variable reached on a screen with guard bytes around it. It
// proves the ABI; the behaviour is the other suites' business.

use core::ptr::{addr_of, addr_of_mut};

/// One screen cell, as the console's header lays it out.
#[repr(C)]
#[derive(Clone, Copy, PartialEq, Debug)]
pub struct Char {
    pub character: u8,
    pub color: u8,
}

extern "C" {
    static mut buffer: *mut Char;
    static mut col: usize;
    static mut row: usize;
    static mut color: u8;
    fn clear_row(row: usize);
    fn print_clear();
    fn print_newline();
    fn print_char(character: i8);
    fn print_str(str: *const i8);
    fn print_set_color(foreground: u8, background: u8);
}

const CELLS: usize = 80 * 25;
const GUARD: usize = 16;
const GUARD_CELL: Char = Char { character: 0xA5, color: 0x5A };

#[repr(C)]
struct Screen {
    before: [Char; GUARD],
    cells: [Char; CELLS],
    after: [Char; GUARD],
}

static mut SCREEN: Screen = Screen {
    before: [GUARD_CELL; GUARD],
    cells: [Char { character: b'.', color: 0x07 }; CELLS],
    after: [GUARD_CELL; GUARD],
};

fn check(failures: &mut u32, name: &str, ok: bool) {
    if ok {
        println!("ok rust: {}", name);
    } else {
        println!("FAIL rust: {}", name);
        *failures += 1;
    }
}

fn main() {
    let mut failures = 0;
    unsafe {
        check(&mut failures, "the state starts at 0xB8000, row 0, column 0, 0x0F",
              buffer as usize == 0xB8000 && row == 0 && col == 0 && color == 0x0F);

        buffer = addr_of_mut!(SCREEN.cells) as *mut Char;
        print_str(b"Hi\0".as_ptr() as *const i8);
        let cells = &*addr_of!(SCREEN.cells);
        check(&mut failures, "print_str writes Hi in white on black",
              cells[0] == Char { character: b'H', color: 0x0F }
                  && cells[1] == Char { character: b'i', color: 0x0F } && row == 0 && col == 2);

        print_set_color(14, 1);
        print_char(b'\n' as i8);
        print_char(b'x' as i8);
        check(&mut failures, "print_set_color and print_char: x in yellow on blue on row 1",
              color == 0x1E && cells[80] == Char { character: b'x', color: 0x1E }
                  && row == 1 && col == 1);

        print_newline();
        clear_row(0);
        check(&mut failures, "print_newline and clear_row",
              row == 2 && col == 0 && cells[0] == Char { character: b' ', color: 0x1E }
                  && cells[80].character == b'x');

        print_clear();
        check(&mut failures, "print_clear blanks every cell and keeps the cursor",
              cells.iter().all(|c| *c == Char { character: b' ', color: 0x1E })
                  && row == 2 && col == 0);

        let screen = &*addr_of!(SCREEN);
        check(&mut failures, "nothing outside the screen changed",
              screen.before.iter().chain(screen.after.iter()).all(|c| *c == GUARD_CELL));
    }
    std::process::exit(if failures == 0 { 0 } else { 1 });
}
