// The 14-day form popover of a table row: measured while invisible, then placed next to its trigger
// with popoverPlacement before the next frame; placed again on resize and when the insight changes.
import type { RefObject } from 'preact';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { recentHeroes } from '../match/insight-presentation';
import { FormBreakdownTable } from './hero-views';
import type { PlayerInsight } from '../service/records';
import { popoverPlacement, popoverWidth, type PopoverPlacement } from './popover-placement';

export interface FormPopoverProps {
  trigger: RefObject<HTMLElement>;
  insight: PlayerInsight | null;
}

function FormPopoverContent({ insight }: { insight: PlayerInsight | null }) {
  const recent = recentHeroes(insight);
  return (
    <>
      <strong class="popover-title">Статистика 14д</strong>
      <p class="popover-subtitle">Рейтинговые All Pick за 14 дней</p>
      {recent?.source === 'ranked_14d' ? (
        recent.heroes.length > 0 ? (
          <FormBreakdownTable heroes={recent.heroes} />
        ) : (
          <p class="popover-empty">Нет матчей</p>
        )
      ) : (
        <p class="popover-empty">Подробная форма пока недоступна</p>
      )}
    </>
  );
}

export function FormPopover({ trigger, insight }: FormPopoverProps) {
  const box = useRef<HTMLDivElement>(null);
  const [placement, setPlacement] = useState<PopoverPlacement | null>(null);
  useLayoutEffect(() => {
    const place = () => {
      const anchor = trigger.current;
      const element = box.current;
      if (!anchor || !element) return;
      const rect = anchor.getBoundingClientRect();
      setPlacement(popoverPlacement(rect, window.innerWidth, window.innerHeight, element.scrollHeight));
    };
    place();
    window.addEventListener('resize', place);
    return () => window.removeEventListener('resize', place);
  }, [trigger, insight]);
  const style = placement
    ? {
        position: placement.position,
        width: `${placement.width}px`,
        maxHeight: `${placement.maxHeight}px`,
        left: `${placement.left}px`,
        top: `${placement.top}px`,
      }
    : { position: 'fixed', left: '0px', top: '0px', width: `${popoverWidth(window.innerWidth)}px`, visibility: 'hidden' };
  return (
    <div
      ref={box}
      class={placement?.opensUp ? 'form-popover opens-up' : 'form-popover'}
      role="dialog"
      data-placed={placement ? 'true' : 'false'}
      style={style}
      onClick={(event) => event.stopPropagation()}
    >
      <FormPopoverContent insight={insight} />
    </div>
  );
}
