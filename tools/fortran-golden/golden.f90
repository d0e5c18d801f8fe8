! Golden vectors for ORBA's Fortran format editor (src/common/fortran_format.cpp).
!
! For every case this program prints a header line
!     @@case<TAB>format<TAB>value<TAB>value...
! (a value is i:<decimal>, r:<16 hex digits of the IEEE double> or t:<text>;
! the format is '*' for list-directed output), then the output exactly as
! gfortran writes it to standard output, then a line '@@end'.  Output ended
! by '$' has no line feed, so '@@end' follows it on the same line.
! make_golden.py turns that stream into one line per case.
program golden
  implicit none
  integer, parameter :: dp = kind(1d0)
  integer, parameter :: maxv = 64
  character, parameter :: tab = achar(9)

  integer :: ii(maxv)        ! integer values, in order
  integer(8) :: ik(maxv)     ! INTEGER(8) values (list-directed 'k')
  real(dp) :: rv(maxv)       ! real values
  character(len=80) :: tv(maxv)
  integer :: tl(maxv)        ! text lengths
  integer :: ni, nk, nr, nt
  integer(8) :: rng_state    ! Park-Miller generator of pseudo_random

  call literals_and_records()
  call positions()
  call groups_and_reversion()
  call running_out_and_dollar()
  call alpha()
  call integers()
  call fixed()
  call exponent_forms()
  call general()
  call specials()
  call layouts()
  call list_directed()
  call pseudo_random()

contains

  ! ---------------------------------------------------------------- driver

  ! Splits '~'-separated texts into tv/tl.
  subroutine set_texts(t)
    character(*), intent(in) :: t
    integer :: a, b
    nt = 0
    a = 1
    do
      b = index(t(a:), '~')
      nt = nt + 1
      if (b == 0) then
        tv(nt) = t(a:)
        tl(nt) = len(t) - a + 1
        exit
      end if
      tv(nt) = t(a:a + b - 2)
      tl(nt) = b - 1
      a = a + b
    end do
  end subroutine

  subroutine header(f, sig)
    character(*), intent(in) :: f, sig
    character(len=16) :: hex
    character(len=24) :: num
    integer :: j, ci, ck, cr, ct
    write(*, '(A,A,A)', advance='no') '@@case', tab, f
    ci = 0; ck = 0; cr = 0; ct = 0
    do j = 1, len(sig)
      select case (sig(j:j))
      case ('i')
        ci = ci + 1
        write(num, '(I0)') ii(ci)
        write(*, '(A,A,A)', advance='no') tab, 'i:', trim(num)
      case ('k')
        ck = ck + 1
        write(num, '(I0)') ik(ck)
        write(*, '(A,A,A)', advance='no') tab, 'i:', trim(num)
      case ('r')
        cr = cr + 1
        write(hex, '(Z16.16)') transfer(rv(cr), 0_8)
        write(*, '(A,A,A)', advance='no') tab, 'r:', hex
      case ('t')
        ct = ct + 1
        write(*, '(A,A,A)', advance='no') tab, 't:', tv(ct)(1:tl(ct))
      end select
    end do
    write(*, '(A)') ''
  end subroutine

  function uniform(sig) result(yes)
    character(*), intent(in) :: sig
    logical :: yes
    yes = len(sig) > 0
    if (yes) yes = verify(sig, sig(1:1)) == 0
  end function

  ! 'rr' followed by texts only.
  function rr_then_texts(sig) result(yes)
    character(*), intent(in) :: sig
    logical :: yes
    yes = .false.
    if (len(sig) < 3) return
    if (sig(1:2) /= 'rr') return
    yes = verify(sig(3:), 't') == 0
  end function

  ! One case of formatted output.  sig gives the kind of each value in
  ! order (i, r, t); the values are taken in order from i, r and t (texts
  ! separated by '~').  Signatures of one kind are written with an implied
  ! DO; mixed ones each have their WRITE below.
  subroutine run(f, sig, i, r, t)
    character(*), intent(in) :: f, sig
    integer, intent(in), optional :: i(:)
    real(dp), intent(in), optional :: r(:)
    character(*), intent(in), optional :: t
    integer :: j
    call load(i, r, t)
    call header(f, sig)
    if (len(sig) == 0) then
      write(*, f)
    else if (uniform(sig) .and. sig(1:1) == 'i') then
      write(*, f) (ii(j), j = 1, ni)
    else if (uniform(sig) .and. sig(1:1) == 'r') then
      write(*, f) (rv(j), j = 1, nr)
    else if (uniform(sig) .and. sig(1:1) == 't') then
      write(*, f) (tv(j)(1:tl(j)), j = 1, nt)
    else if (rr_then_texts(sig)) then
      write(*, f) rv(1), rv(2), (tv(j)(1:tl(j)), j = 1, nt)
    else
      select case (sig)
      case ('iiiirrrrir')
        write(*, f) ii(1), ii(2), ii(3), ii(4), rv(1), rv(2), rv(3), rv(4), ii(5), rv(5)
      case ('irrrr')
        write(*, f) ii(1), rv(1), rv(2), rv(3), rv(4)
      case ('iirrrri')
        write(*, f) ii(1), ii(2), rv(1), rv(2), rv(3), rv(4), ii(3)
      case ('ttrti')
        write(*, f) tv(1)(1:tl(1)), tv(2)(1:tl(2)), rv(1), tv(3)(1:tl(3)), ii(1)
      case ('ti')
        write(*, f) tv(1)(1:tl(1)), ii(1)
      case ('ri')
        write(*, f) rv(1), ii(1)
      case ('trt')
        write(*, f) tv(1)(1:tl(1)), rv(1), tv(2)(1:tl(2))
      case ('tttrt')
        write(*, f) tv(1)(1:tl(1)), tv(2)(1:tl(2)), tv(3)(1:tl(3)), rv(1), tv(4)(1:tl(4))
      case ('ttrtrt')
        write(*, f) tv(1)(1:tl(1)), tv(2)(1:tl(2)), rv(1), tv(3)(1:tl(3)), rv(2), tv(4)(1:tl(4))
      case ('irrr')
        write(*, f) ii(1), rv(1), rv(2), rv(3)
      case ('iirrr')
        write(*, f) ii(1), ii(2), rv(1), rv(2), rv(3)
      case ('riri')
        write(*, f) rv(1), ii(1), rv(2), ii(2)
      case default
        write(*, '(A)') 'unknown signature ' // sig
        error stop 1
      end select
    end if
    write(*, '(A)') '@@end'
  end subroutine

  ! One case of list-directed output (WRITE(*,*)).
  subroutine lst(sig, i, r, t, k)
    character(*), intent(in) :: sig
    integer, intent(in), optional :: i(:)
    real(dp), intent(in), optional :: r(:)
    character(*), intent(in), optional :: t
    integer(8), intent(in), optional :: k(:)
    integer :: j
    call load(i, r, t)
    nk = 0
    if (present(k)) then
      nk = size(k)
      ik(1:nk) = k
    end if
    call header('*', sig)
    if (len(sig) == 0) then
      write(*, *)
    else if (uniform(sig) .and. sig(1:1) == 'i') then
      write(*, *) (ii(j), j = 1, ni)
    else if (uniform(sig) .and. sig(1:1) == 'k') then
      write(*, *) (ik(j), j = 1, nk)
    else if (uniform(sig) .and. sig(1:1) == 'r') then
      write(*, *) (rv(j), j = 1, nr)
    else if (uniform(sig) .and. sig(1:1) == 't') then
      write(*, *) (tv(j)(1:tl(j)), j = 1, nt)
    else
      select case (sig)
      case ('ti')
        write(*, *) tv(1)(1:tl(1)), ii(1)
      case ('it')
        write(*, *) ii(1), tv(1)(1:tl(1))
      case ('tit')
        write(*, *) tv(1)(1:tl(1)), ii(1), tv(2)(1:tl(2))
      case ('itt')
        write(*, *) ii(1), tv(1)(1:tl(1)), tv(2)(1:tl(2))
      case ('trt')
        write(*, *) tv(1)(1:tl(1)), rv(1), tv(2)(1:tl(2))
      case ('tr')
        write(*, *) tv(1)(1:tl(1)), rv(1)
      case ('rt')
        write(*, *) rv(1), tv(1)(1:tl(1))
      case ('ri')
        write(*, *) rv(1), ii(1)
      case ('ir')
        write(*, *) ii(1), rv(1)
      case ('riri')
        write(*, *) rv(1), ii(1), rv(2), ii(2)
      case ('titiitt')
        write(*, *) tv(1)(1:tl(1)), ii(1), tv(2)(1:tl(2)), ii(2), ii(3), tv(3)(1:tl(3)), tv(4)(1:tl(4))
      case ('tkt')
        write(*, *) tv(1)(1:tl(1)), ik(1), tv(2)(1:tl(2))
      case ('itkt')
        write(*, *) ii(1), tv(1)(1:tl(1)), ik(1), tv(2)(1:tl(2))
      case default
        write(*, '(A)') 'unknown signature ' // sig
        error stop 1
      end select
    end if
    write(*, '(A)') '@@end'
  end subroutine

  subroutine load(i, r, t)
    integer, intent(in), optional :: i(:)
    real(dp), intent(in), optional :: r(:)
    character(*), intent(in), optional :: t
    ni = 0; nr = 0; nt = 0
    if (present(i)) then
      ni = size(i)
      ii(1:ni) = i
    end if
    if (present(r)) then
      nr = size(r)
      rv(1:nr) = r
    end if
    if (present(t)) call set_texts(t)
  end subroutine

  ! The same value through several formats.
  subroutine r_through(formats, x)
    character(*), intent(in) :: formats(:)
    real(dp), intent(in) :: x
    integer :: j
    do j = 1, size(formats)
      call run(trim(formats(j)), 'r', r=[x])
    end do
  end subroutine

  ! A decimal number read as Fortran reads it (correctly rounded).
  function dec(s) result(x)
    character(*), intent(in) :: s
    real(dp) :: x
    read(s, *) x
  end function

  ! 10^k correctly rounded, also beyond the exactly representable powers.
  function p10(k) result(x)
    integer, intent(in) :: k
    real(dp) :: x
    character(len=16) :: s
    write(s, '(A,I0)') '1d', k
    x = dec(s)
  end function

  function neg_zero() result(x)
    real(dp) :: x
    x = 0d0
    x = -x
  end function

  ! ------------------------------------------------------------- the cases

  subroutine literals_and_records()
    call run("('abc')", '')
    call run('("double quoted")', '')
    call run("('it''s',' two',' ')", '')
    call run('("say ""hi""",''"'')', '')
    call run("('')", '')
    call run('()', '')
    call run("( 1X , 'a b' , I4 )", 'i', i=[7])
    call run("(1x,i4,2x,f6.2,1p,e10.3,0p,d10.3,g10.3)", 'irrrr', i=[1], r=[1d0, 2d0, 3d0, 4d0])
    call run("(I4,/,I4)", 'ii', i=[1, 2])
    call run("(I4,/)", 'i', i=[1])
    call run("(/,I4)", 'i', i=[1])
    call run("(3/)", '')
    call run("('a',2/,'b')", '')
    call run("(I4,//,I4)", 'ii', i=[1, 2])
    call run("('a'/'b')", '')
  end subroutine

  ! T, TL, TR and X.  A T or TL right after another position edit, with no
  ! character written between them, is left out: gfortran's runtime
  ! mishandles that sequence (it can even emit stale buffer bytes).
  subroutine positions()
    call run("(A,T10,A)", 'tt', t='ab~c')
    call run("(A,TL1,A)", 'tt', t='abc~X')
    call run("(A,TL5,A)", 'tt', t='abc~X')
    call run("(10X,A)", 't', t='a')
    call run("(A,T1,'X')", 't', t='abc')
    call run("(A,T3,3X,A)", 'tt', t='abcdefgh~X')
    call run("(A,T5,A,TL10,A)", 'ttt', t='abc~X~Y')
    call run("(A,TR2,A)", 'tt', t='abc~X')
    call run("(A,X,A)", 'tt', t='a~b')
    call run("(T5,A)", 't', t='abc')
    call run("(1X,5X,A)", 't', t='abc')
    call run("(A,T2,A,T8,A)", 'ttt', t='abcdef~X~Y')
    call run("(A,T3,A)", 'tt', t='abcdef~XY')
    call run("(A,TL2,'xyz')", 't', t='abcd')
    call run("(A,5X)", 't', t='abc')
    call run("(A,T20)", 't', t='abc')
    call run("(I4,TR5)", 'i', i=[1])
    call run("(I4,5X,I4)", 'ii', i=[1, 2])
    call run("(A,T2,TR3,A)", 'tt', t='abcdefgh~X')
    call run("('123456789',T3,I2,T8,'x',TL4,'y')", 'i', i=[42])
    call run("(1X,I3,T2,'<',T10,'>')", 'i', i=[5])
    call run("(A,T1,'X',T8,I2)", 'ti', t='abc', i=[5])
  end subroutine

  subroutine groups_and_reversion()
    call run("(3I3)", 'iiiiiii', i=[1, 2, 3, 4, 5, 6, 7])
    call run("(I4)", 'iii', i=[1, 2, 3])
    call run("(I4,(I3,I2))", 'iiiiiii', i=[1, 2, 3, 4, 5, 6, 7])
    call run("(I4,2(I3,I2))", 'iiiiiii', i=[1, 2, 3, 4, 5, 6, 7])
    call run("(I4,2(I3,I2),I1)", 'iiiiiiiii', i=[1, 2, 3, 4, 5, 6, 7, 8, 9])
    call run("(2(6X,G12.5))", 'rrr', r=[1d0, 2.5d0, -3.75d0])
    call run("(2(I2,2(I3)),'|')", 'iiiiiiiii', i=[1, 2, 3, 4, 5, 6, 7, 8, 9])
    call run("('<',2(I2,'.'),'>',(I1))", 'iiiiii', i=[1, 2, 3, 4, 5, 6])
    call run("(33('*'),'e*n*d',35('*'))", '')
    call run("(40A1)", 'tttttttttt', t='a~b~c~d~e~f~g~h~i~j')
    call run("(5A1)", 'tttttttttttt', t='a~b~c~d~e~f~g~h~i~j~k~l')
    call run("(3('<',I1,'>'))", 'ii', i=[1, 2])
    call run("(3('<',I1,'>'))", 'iiii', i=[1, 2, 3, 4])
    call run("('x',3('<',I1,'>'))", '')
    call run("(1P,E10.3,(E10.3))", 'rrr', r=[1d0, 2d0, 3d0])
    call run("(E10.3,(1P,E10.3))", 'rrr', r=[1d0, 2d0, 3d0])
    call run("(1P,2E10.2,0P,F6.2)", 'rrrrrr', r=[1d0, 2d0, 3d0, 4d0, 5d0, 6d0])
    call run("(A,(A))", 'ttt', t='a~b~c')
    call run("(3A,G12.5,A)", 'tttrt', r=[12.5d0], t=' Part of~ MD~ events at T=Tcrit = ~ %')
    call run("(1X,3(F5.1,2X))", 'rrrrrrr', r=[1d0, 2d0, 3d0, 4d0, 5d0, 6d0, 7d0])
    call run("(E10.3,1P)", 'rr', r=[1d0, 2d0])
    call run("(E10.3,1P)", 'r', r=[1d0])
  end subroutine

  subroutine running_out_and_dollar()
    call run("(I4,' x',I4)", 'i', i=[1])
    call run("('abc',I4)", '')
    call run("('abc',I4,'def')", '')
    call run("(I4)", '')
    call run("(1X,I4)", '')
    call run("(1X,'a',I4)", '')
    call run("(F10.3,I5)", 'r', r=[1d0])
    call run("(I4,:,' x',I4)", 'i', i=[1])
    call run("(I4,:,' x',I4)", 'ii', i=[1, 2])
    call run("('a',:,I4)", '')
    call run("(2I4,' end')", 'i', i=[1])
    call run("(3D11.3,' |')", 'rr', r=[1d0, 2d0])
    call run("(I4,$)", 'i', i=[1])
    call run("(I4,$)", 'iii', i=[1, 2, 3])
    call run("(I4,$)", '')
    call run("('a',$)", '')
    call run("('a',I2,$)", 'ii', i=[1, 2])
    call run("(I4,/,$)", 'i', i=[1])
    call run("(I4,/,$)", 'iii', i=[1, 2, 3])
    call run("('a',/,/,$)", '')
    call run("(A1,A,1P,G12.5,A,0P,I8,$)", 'ttrti', r=[1234.5678d0], i=[42], t=achar(13) // '~ T = ~ keV, history ')
  end subroutine

  subroutine alpha()
    call run("(A)", 't', t='Hello world  ')
    call run("(A)", 't', t='')
    call run("(A3)", 't', t='abcdef')
    call run("(A5)", 't', t='ab')
    call run("(A1)", 't', t='xyz')
    call run("(A4)", 't', t='abcd')
    call run("(A10)", 't', t='')
    call run("(A2,A)", 'tt', t='abc~ def ')
    call run("(G8.3)", 't', t='abc')
    call run("(G3.2)", 't', t='abcdef')
  end subroutine

  subroutine integers()
    character(len=8), parameter :: formats(14) = [character(len=8) :: &
      '(I1)', '(I2)', '(I3)', '(I4)', '(I5)', '(I7)', '(I11)', '(I0)', &
      '(I5.3)', '(I5.0)', '(I3.3)', '(I0.0)', '(I0.4)', '(G6.2)']
    integer, parameter :: values(17) = [0, 1, -1, 5, -5, 9, -9, 99, -99, 100, -100, 999, &
      1000, -1000, 12345, 2147483647, -2147483647 - 1]
    integer :: a, b
    do a = 1, size(formats)
      do b = 1, size(values)
        call run(trim(formats(a)), 'i', i=[values(b)])
      end do
    end do
  end subroutine

  subroutine fixed()
    character(len=12), parameter :: formats(20) = [character(len=12) :: &
      '(F5.2)', '(F3.0)', '(F4.1)', '(F6.3)', '(F8.4)', '(F10.2)', '(F0.3)', '(F0.0)', &
      '(F1.0)', '(F2.0)', '(F3.1)', '(F4.2)', '(F7.0)', '(F12.6)', '(F6.1)', &
      '(1P,F10.3)', '(-1P,F10.3)', '(2P,F8.2)', '(-2P,F8.1)', '(-3P,F8.0)']
    character(len=24), parameter :: values(34) = [character(len=24) :: &
      '0', '0.125', '2.5', '3.5', '-0.04', '9.9995', '9.9996', '0.05', '0.005', '0.0049', &
      '-0.005', '0.5', '1.5', '-1.5', '99.95', '999.5', '1e6', '1e10', '1e-10', '123.456', &
      '-123.456', '1e300', '1e-300', '0.1', '0.3', '0.6666666666666666', '0.95', '-0.95', &
      '12.345', '2500', '149.99', '-4', '0.0625', '99999.99']
    integer :: a, b
    do a = 1, size(formats)
      do b = 1, size(values)
        call run(trim(formats(a)), 'r', r=[dec(values(b))])
      end do
      call run(trim(formats(a)), 'r', r=[neg_zero()])
    end do
    call run("(1P,F6.3)", 'r', r=[12.5d0])
    call run("(1P,F10.3,0P,F10.3)", 'rr', r=[1.25d0, 1.25d0])
    call run("(1P,F10.3,F10.3)", 'rr', r=[1.25d0, 1.25d0])
  end subroutine

  subroutine exponent_forms()
    character(len=14), parameter :: formats(22) = [character(len=14) :: &
      '(E12.4)', '(E10.3)', '(E9.3)', '(E8.3)', '(E7.3)', '(E12.4E3)', '(E12.3E4)', &
      '(E10.3E1)', '(E12.4E1)', '(D12.4)', '(D10.3)', '(1P,E12.4)', '(1P,E9.3)', &
      '(1P,D12.5)', '(-1P,E12.4)', '(2P,E12.4)', '(5P,E12.4)', '(-3P,E12.4)', &
      '(1P,E10.0)', '(1P,E14.5)', '(1P,E12.5)', '(1P,E11.4E3)']
    character(len=26), parameter :: values(32) = [character(len=26) :: &
      '0', '1.5', '-1.5', '1.5e100', '1.5e-100', '1e-99', '9.99995e5', '0.99995', '1e10', &
      '1.7976931348623157e308', '4.9406564584124654e-324', '2.2250738585072014e-308', &
      '123456789', '-0.001', '0.1', '0.3333333333333333', '1e99', '1e100', '9.99999e99', &
      '9.9999e99', '-9.99996e-100', '0.5', '2.5', '0.25', '1e-100', '1e-101', '99999.5', &
      '0.000123456', '6.02214076e23', '1.25', '-7.5e-5', '1e-10']
    integer :: a, b
    do a = 1, size(formats)
      do b = 1, size(values)
        call run(trim(formats(a)), 'r', r=[dec(values(b))])
      end do
      call run(trim(formats(a)), 'r', r=[neg_zero()])
    end do
  end subroutine

  ! G across the decades, at and beside the points where rounding to d
  ! significant digits carries into the next decade.
  subroutine general()
    character(len=14), parameter :: formats(14) = [character(len=14) :: &
      '(G12.5)', '(G12.4)', '(G10.3)', '(G14.7)', '(G10.2)', '(1P,G12.5)', '(1P,G10.2)', &
      '(G12.4E3)', '(G11.3E2)', '(-1P,G12.4)', '(2P,G12.4)', '(1P,G16.8)', '(G5.1)', '(G6.2)']
    character(len=8), parameter :: narrow(6) = [character(len=8) :: &
      '(G7.3)', '(G8.4)', '(G3.1)', '(G6.1)', '(G4.1E1)', '(G9.3E4)']
    character(len=24), parameter :: values(12) = [character(len=24) :: &
      '0', '0.5', '1.5', '-15', '-1234.5', '99998.5', '99999.5', '9999.95', '0.0999995', &
      '0.09999949', '1.5e7', '12345.678']
    character(len=12), parameter :: g_formats(8) = [character(len=12) :: &
      '(G12.5)', '(G12.4)', '(1P,G12.5)', '(G14.7)', '(G10.2)', '(G10.3)', '(G12.6)', '(G16.8)']
    character(len=32) :: s
    integer :: a, b, k, j
    real(dp) :: x, y
    do a = 1, size(formats)
      do b = 1, size(values)
        call run(trim(formats(a)), 'r', r=[dec(values(b))])
      end do
      call run(trim(formats(a)), 'r', r=[neg_zero()])
    end do
    do a = 1, size(narrow)
      do b = 1, size(values)
        call run(trim(narrow(a)), 'r', r=[dec(values(b))])
      end do
    end do
    do k = -4, 7
      x = p10(k)
      ! carry points for 2 to 8 significant digits: 10^k (1 - 5 10^-(d+1))
      do j = 2, 8
        write(s, '(A,A,A,I0)') '0.', repeat('9', j), '5d', k
        y = dec(s)
        call r_through(g_formats, y)
        call r_through(g_formats, nearest(y, -1d0))
        call r_through(g_formats, nearest(y, 1d0))
      end do
      call r_through([character(len=12) :: '(G12.5)', '(G12.4)', '(1P,G12.5)', '(G10.3)'], x)
      call r_through([character(len=12) :: '(G12.5)', '(1P,G12.4)'], -x)
      call r_through([character(len=12) :: '(G12.5)', '(G12.4)'], nearest(x, -1d0))
      call r_through([character(len=12) :: '(G12.5)', '(G12.4)'], 0.5d0 * x)
    end do
  end subroutine

  subroutine specials()
    character(len=10), parameter :: formats(16) = [character(len=10) :: &
      '(F10.3)', '(F4.1)', '(F3.1)', '(F2.1)', '(F9.2)', '(F8.2)', '(F0.1)', '(E10.3)', &
      '(E4.1)', '(G12.4)', '(G5.1)', '(D10.2)', '(1P,E12.4)', '(G8.2)', '(G9.2)', '(G3.1)']
    real(dp) :: inf, nan
    integer :: a
    inf = huge(1d0)
    inf = inf * 2
    nan = inf - inf
    do a = 1, size(formats)
      call run(trim(formats(a)), 'r', r=[inf])
      call run(trim(formats(a)), 'r', r=[-inf])
      call run(trim(formats(a)), 'r', r=[abs(nan)])
    end do
  end subroutine

  ! Layouts of ORBA's reports and messages.
  subroutine layouts()
    call run("(I4,I5,I9,I5,1X,1P,D12.3,2X,3D11.3,0P,I6,1P,D21.3)", 'iiiirrrrir', &
      i=[1, 12, 123456, 3, 77], r=[1.25d3, -3.5d-2, 7.125d0, 0d0, 9.87654321d5])
    call run("(I4,I5,I9,I5,1X,1P,D12.3,2X,3D11.3,0P,I6,1P,D21.3)", 'iiiirrrrir', &
      i=[12345, -1234, 1234567890, 99999, 1234567], r=[-1d-300, 1d300, 9.9995d0, -9.9996d0, 4.9406564584124654d-324])
    call run("('s',I3,I5,T25,1P,D12.3,2X,3D11.3,I6,'  stops')", 'iirrrri', &
      i=[7, 1234, 56], r=[2.5d4, 1d0, -0.5d0, 1.0005d-3])
    call run("(A1,A,1P,G12.5,A,0P,I8,$)", 'ttrti', r=[1d5], i=[12345678], t=achar(13) // '~T0 = ~ keV  n=')
    call run("(1X,'        ???   ',A4,/,1X,'ERROR !!!          number=',I7)", 'ti', t='KEY', i=[1234])
    call run("(1X,'        ???   ',A4,/,1X,'ERROR !!!          number=',I7)", 'ti', t='TOOLONG', i=[-12345678])
    call run("(1P,G16.8,I8)", 'ri', r=[1.23456789012d2], i=[5])
    call run("(1P,G16.8,I8)", 'ri', r=[1d-5], i=[-5])
    call run("(1P,G16.8,I8)", 'riri', r=[1d9, 0.1d0], i=[1, 2])
    call run("(1P,D12.5)", 'r', r=[dec('199800')])
    call run("(1P,D12.5)", 'r', r=[dec('-0.000123456789')])
    call run("(1P,E14.5)", 'r', r=[dec('25.000004')])
    call run("(1P,E14.5)", 'r', r=[dec('25.000005')])
    call run("(A,F6.1,A)", 'trt', r=[40d0], t=' Ed = ~ eV')
    call run("(A,F6.1,A)", 'trt', r=[-99999.5d0], t='[~]')
    call run("(' Density =',F8.4,' g/cm3    n0=',1P,D12.5,' 1/cm3')", 'rr', r=[7.874d0, 8.4912d22])
    call run("(1P,G12.5,0P,F10.2,4F10.2,1P,G12.4,G12.4)", 'rrrrrrrr', &
      r=[1d3, 1.005d0, 2.675d0, -0.005d0, 12345678.9d0, 1d8, 0.0001d0, 1234.5d0])
    call run("(1P,D12.5,1X,D12.5,5X,40A1)", 'rrtttttttttt', r=[1d0, 2d0], t='|~ ~*~ ~ ~*~ ~ ~ ~|')
    call run("(1X,5X,'semilogarithmic net        ',/,3X,23X,D8.2,32X,D8.2)", 'rr', r=[1d-2, 1d4])
    call run("(70('*'),/,'*         Energy Tcrit =',G12.5,' keV',' is not realistic',T69,'*',/,70('*'))", &
      'r', r=[123.456d0])
    call run("(A,T32,A,F8.5,A,F9.5,A)", 'ttrtrt', r=[0.12345678d0, -12.3456789d0], t='Total~ a = ~ b = ~ end')
    call run("(1P,G10.2)", 'r', r=[0.05d0])
    call run("(1P,G10.2)", 'r', r=[150d0])
    call run("(I3,F8.2,F9.2,F9.1)", 'irrr', i=[1], r=[0.5d0, 1234.567d0, -0.05d0])
    call run("(I3,F8.2,F9.2,F9.1)", 'irrr', i=[1000], r=[99999.999d0, 1d6, 123456789d0])
    call run("(I2,')',I4,F8.2,F9.2,F9.1)", 'iirrr', i=[3, 1998], r=[1.125d0, 2.375d0, 3.25d0])
    call run("(' Z(eff) =',F6.2,'    A(eff)=',F7.2)", 'rr', r=[26d0, 55.845d0])
  end subroutine

  subroutine list_directed()
    real(dp) :: inf
    integer :: k
    inf = huge(1d0)
    inf = inf * 2
    call lst('i', i=[5])
    call lst('ii', i=[5, 6])
    call lst('ti', i=[5], t='a')
    call lst('it', i=[5], t='a')
    call lst('tt', t='a~b')
    call lst('titiitt', i=[5, 6, 7], t='a~b~c~d')
    call lst('tit', i=[0], t='~')
    call lst('itt', i=[5], t='~')
    call lst('ii', i=[-2147483647 - 1, 2147483647])
    call lst('')
    call lst('t', t='')
    call lst('t', t='Hello world  ')
    call lst('tit', i=[22], t='Number of components > ~ !')
    call lst('trt', r=[5200d0], t='Input energy  ~  > TLIM ! ')
    call lst('tr', r=[1.5d0], t='A')
    call lst('rt', r=[1.5d0], t='A')
    call lst('ri', r=[5200d0], i=[7])
    call lst('ir', r=[5200d0], i=[7])
    call lst('riri', r=[-0.5d0, 1d-3], i=[-7, 0])
    call lst('rrrr', r=[-5200d0, 0d0, neg_zero(), 1d0])
    call lst('rrr', r=[inf, -inf, inf - inf])
    call lst('tkt', k=[123456789012_8], t='big ~ end')
    call lst('itkt', i=[3], k=[-9000000000_8], t='~')
    do k = -9, 20
      call lst('rr', r=[p10(k), -p10(k)])
    end do
    call lst('rrrr', r=[0.1d0 - 1d-18, 0.09999999999999999d0, 9.9999999999999998d16, 9.999999999999999d16])
    call lst('rrrr', r=[nearest(0.1d0, -1d0), nearest(0.1d0, 1d0), nearest(1d17, -1d0), nearest(1d16, -1d0)])
    call lst('rrr', r=[nearest(1d0, -1d0), nearest(1d1, -1d0), 99999999999999984d0])
    call lst('rrrrr', r=[1.5d100, 1.5d-100, 1d300, 4.9406564584124654d-324, huge(1d0)])
    call lst('rrrr', r=[1d0 / 3d0, 2d0 / 3d0, 12345.678d0, 6.02214076d23])
  end subroutine

  ! Pseudo-random values over many magnitudes through a handful of formats:
  ! uniform mantissas, and short decimals that sit on or beside rounding
  ! ties.  A Park-Miller generator keeps the cases the same on every run.
  subroutine pseudo_random()
    character(len=12), parameter :: formats(8) = [character(len=12) :: &
      '(F10.3)', '(F8.1)', '(E12.5)', '(1P,E12.5)', '(D15.7)', '(G12.5)', '(1P,G12.5)', &
      '(G10.3)']
    integer :: n, a, e, digits
    real(dp) :: u, x
    character(len=32) :: s
    rng_state = 20240601_8
    do n = 1, 1500
      u = next()
      e = int(next() * 25d0) - 12
      if (mod(n, 2) == 0) then
        ! a uniform mantissa in [1, 10) times 10^e
        x = (1d0 + 9d0 * u) * p10(e)
      else
        ! a short decimal: 1 to 6 digits, many of them ending in 5
        digits = 1 + int(next() * 6d0)
        write(s, '(I0,A,I0)') int(u * 10d0**digits), 'd', e - digits
        x = dec(s)
        if (mod(n, 3) == 0) x = x + 5d0 * p10(e - digits - 1)
      end if
      if (next() < 0.3d0) x = -x
      do a = 1, size(formats)
        call run(trim(formats(a)), 'r', r=[x])
      end do
    end do
  end subroutine

  function next() result(v)
    real(dp) :: v
    rng_state = mod(rng_state * 48271_8, 2147483647_8)
    v = real(rng_state, dp) / 2147483647d0
  end function

end program
